// Cost of searching a virtual data file to the end (QX_SEARABOUT, then
// QX_SEAROTHER until nothing more is found) over 1,000, 10,000 and 100,000
// records of three fields (text, number, text), with a condition that one
// record in a hundred meets. Where SQLite is at hand (HAVE_SQLITE), the same
// rows in an in-memory table, scanned without an index by one prepared
// SELECT ... WHERE stepped to the end.
#include <benchmark/benchmark.h>

#include <string>

#include "dezed/dezed.h"
#include "platform/core/error.h"
#include "platform/core/runtime.h"

#ifdef HAVE_SQLITE
#include <sqlite3.h>
#endif

namespace {

using plat::Value;

const char* const kCities[] = {"Bergen", "Oslo", "Turku", "Lund"};
constexpr const char* kCondition = "AGE == 37 .AND. CITY == 'Oslo'";

std::string name_of(long i) { return "Name" + std::to_string(i); }
double age_of(long i) { return static_cast<double>(i % 100); }
const char* city_of(long i) { return kCities[i % 4]; }
long expected_matches(long n) { return n / 100 + (n % 100 > 37 ? 1 : 0); }

// One server with the details subshell PEOPLE/DEF/FIELDS (NAME, AGE, CITY)
// and `n` records in PEOPLE/DATA/ROWS, appended as electron rows (how they
// are made plays no part in the search), then the file opened.
void setup(long n) {
  static bool once = [] {
    plat::set_error_handler([](const plat::ErrorObject& e) -> Value { throw plat::UnhandledError{e}; });
    dz::register_procs();
    return true;
  }();
  (void)once;
  dz::QX_ON();
  dz::QX_NEWSERVER("Server1", "Slave", "000");
  plat::assign("QX_FLAG", 1);
  plat::assign("QX_FLAG2", 1);
  plat::assign("QX_FLAG3", 1);
  dz::QX_NEWATOM("PEOPLE");
  dz::QX_NEWSHELL("DEF");
  dz::QX_NEWSUBSHELL("FIELDS");
  dz::QX_NEWVAR("NAME_C_20", 1.0);
  dz::QX_NEWVAR("AGE_N_3", 1.0);
  dz::QX_NEWVAR("CITY_C_10", 1.0);
  dz::QX_NEWSHELL("DATA");
  dz::QX_NEWSUBSHELL("ROWS");  // atom 1, shell 2, subshell 2
  const Value& vars = plat::var("QX_VARS");
  for (long i = 0; i < n; ++i)
    plat::append(vars, Value::list_of({1, 1, 2, 2, static_cast<double>(100 + i), 2, "DATA_BLOCK",
                                       Value::list_of({name_of(i), age_of(i), city_of(i)})}));
  dz::QX_NVDF("PEOPLE", "PEOPLE", "DEF", "FIELDS", "PEOPLE", "DATA", "ROWS");
  dz::QX_OVDF("PEOPLE");
}

void BM_SearchToTheEnd(benchmark::State& state) {
  const long n = state.range(0);
  setup(n);
  const Value condition(kCondition);
  long found = 0;
  for (auto _ : state) {
    found = 0;
    dz::QX_SEARABOUT(condition);
    while (dz::QX_TAR().as_log("found")) {
      ++found;
      dz::QX_SEAROTHER();
    }
  }
  if (found != expected_matches(n)) state.SkipWithError("the search found another number of records");
  state.counters["ns_per_record"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchToTheEnd)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

#ifdef HAVE_SQLITE
void BM_SqliteScan(benchmark::State& state) {
  const long n = state.range(0);
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    state.SkipWithError("sqlite3_open failed");
    return;
  }
  sqlite3_exec(db, "CREATE TABLE people(name TEXT, age REAL, city TEXT)", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO people VALUES (?, ?, ?)", -1, &ins, nullptr);
  for (long i = 0; i < n; ++i) {
    std::string name = name_of(i);
    sqlite3_bind_text(ins, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 2, age_of(i));
    sqlite3_bind_text(ins, 3, city_of(i), -1, SQLITE_STATIC);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(db, "SELECT name, age, city FROM people WHERE age = 37 AND city = 'Oslo'", -1, &sel,
                     nullptr);
  long found = 0;
  for (auto _ : state) {
    found = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(sel, 0));
      benchmark::DoNotOptimize(sqlite3_column_double(sel, 1));
      benchmark::DoNotOptimize(sqlite3_column_text(sel, 2));
      ++found;
    }
    sqlite3_reset(sel);
  }
  sqlite3_finalize(sel);
  sqlite3_close(db);
  if (found != expected_matches(n)) state.SkipWithError("the scan found another number of rows");
  state.counters["ns_per_record"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SqliteScan)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
