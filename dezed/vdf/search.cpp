// Search of the open virtual data file: each record in turn is loaded into
// the field variables and the condition text is evaluated over them. The
// condition is kept as the text value itself, so its parse is memoised on
// the text and made once however many records are examined.
//
// Each step is QX_LR, the condition, QX_GOTONR. Where a step cannot raise
// (the record index answers, the slots hold numbers) it is taken here
// without a call frame; otherwise the procedure itself runs, so an error
// is raised in its own frame.
//
// A condition that runs nothing when evaluated (constants, variables,
// comparisons, .AND., .OR., .NOT.: see plat::Condition) is tested over a
// record's values in place, with the fields left unloaded: nothing runs
// between such a test and the next step, so nothing can see the loads
// skipped but their last, which is made before anything else happens (the
// search stops on the record, or a step that runs or raises follows).
#include <memory>

#include "dezed/vdf/record_index.h"
#include "dezed/vdf/vdf.h"
#include "platform/core/eval.h"

namespace dz {

namespace {

double rec_no() { return sysmem(REC_NO).as_num("record number"); }
double rec_count() { return sysmem(REC_COUNT).as_num("record count"); }

bool holds(const Value& condition) { return plat::eval(condition).as_log("search condition"); }

void load() {
  const Value& no = sysmem(REC_NO);
  if (!no.is_number() || !vdf::load_record(no.num())) QX_LR();
}

// Below 2^53 a double converts to an integer and back exactly.
bool whole(double n) {
  return n >= 1 && n < 9007199254740992.0 && static_cast<double>(static_cast<long long>(n)) == n;
}

// The records of one search examined in turn, each by its load and the
// condition, or where it can be, by the condition over its values in place.
// While only such tests are made, nothing runs: the record index's run,
// brought up to date at the first, serves them all.
class Examiner {
 public:
  explicit Examiner(const Value& condition) : condition_(condition) {}

  // Whether the condition holds for the current record; its fields are
  // loaded, or noted to be loaded before the next step that may run or
  // raise (ran() below).
  bool examine() {
    if (pure_) {
      const Value& no = sysmem(REC_NO);
      if (no.is_number() && whole(no.num())) {
        if (!have_run_) {  // as load_record would: raises where it raises
          run_ = vdf::record_run();
          have_run_ = true;
        }
        const plat::ListRep* values = run_.values(static_cast<std::size_t>(no.num()));
        if (values && (run_.vars_stamp == bound_ || bind(run_.vars_stamp))) {
          auto answer = pure_->test(values->items.data());
          if (answer != plat::Condition::Answer::Unknown) {
            unloaded_ = no.num();
            if (answer == plat::Condition::Answer::False) return false;
            ran();
            return true;
          }
        }
      }
    }
    ran();
    load();
    bool hit = holds(condition_);
    // Compiled by now: tested in place from the next record on.
    if (!tried_) {
      tried_ = true;
      pure_ = plat::Condition::of(condition_);
    }
    return hit;
  }

  // Before a step that may run or raise, or at the end: loads the record
  // last tested in place, if any, and forgets the run.
  void ran() {
    have_run_ = false;
    if (unloaded_ == 0) return;
    double n = unloaded_;
    unloaded_ = 0;
    vdf::load_record(n);  // loads: the run found its values, and nothing ran since
  }

 private:
  // Binds the condition to the field variables of `stamp`. Not where a
  // field's variable is a table the search itself reads: a load would
  // replace it.
  bool bind(std::uint64_t stamp) {
    const std::vector<plat::Symbol*>* vars = vdf::kept_field_vars();
    if (!vars) return false;
    for (plat::Symbol* v : *vars)
      if (v == sym::QX_SYSMEM || v == sym::QX_VARS) return false;
    pure_->bind(*vars);
    bound_ = stamp;
    return true;
  }

  const Value& condition_;
  bool tried_ = false;
  std::unique_ptr<plat::Condition> pure_;
  std::uint64_t bound_ = 0;  // the field variables' stamp pure_ is bound to; 0 for none
  bool have_run_ = false;
  vdf::RecordRun run_;
  double unloaded_ = 0;  // the record tested in place and not loaded; 0 for none
};

// QX_GOTONR: the next record, unless the current one is the last. Gives
// the record count it read, which the search loop reads next with nothing
// run between. The procedure itself may raise: the record examined is
// loaded first.
double next(Examiner& examiner) {
  Value& no = sysmem(REC_NO);
  const Value& count = sysmem(REC_COUNT);
  if (!no.is_number() || !count.is_number()) [[unlikely]] {
    examiner.ran();
    QX_GOTONR();
    return rec_count();
  }
  if (no.num() < count.num()) no = no.num() + 1;
  return count.num();
}

// Examines the current record and those after it, up to the record count
// (read again at each step); the first one the condition holds for stays
// current. Without a match the last record examined stays current.
Value search_on(const Value& condition, double from) {
  Examiner examiner(condition);
  for (double n = from, count = rec_count(); n <= count; ++n) {
    if (examiner.examine()) {
      sysmem(SEARCH_FOUND) = true;
      return Value();
    }
    count = next(examiner);
  }
  examiner.ran();
  sysmem(SEARCH_FOUND) = false;
  return Value();
}

}  // namespace

Value QX_SEARABOUT_body(plat::Args a) {
  Value condition = a[0];
  sysmem(SEARCH_COND) = condition;
  QX_GOTOFR();
  return search_on(condition, 1);  // an empty file examines nothing
}

Value QX_SEAROTHER_body(plat::Args) {
  Value condition = sysmem(SEARCH_COND);
  if (rec_no() >= rec_count()) {  // no record follows the current one
    sysmem(SEARCH_FOUND) = false;
    return Value();
  }
  QX_GOTONR();
  return search_on(condition, rec_no());
}

Value QX_TAR_body(plat::Args) { return sysmem(SEARCH_FOUND); }

}  // namespace dz
