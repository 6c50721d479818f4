// Search of the open virtual data file: each record in turn is loaded into
// the field variables and the condition text is evaluated over them. The
// condition is kept as the text value itself, so its parse is memoised on
// the text and made once however many records are examined.
//
// Each step is QX_LR, the condition, QX_GOTONR. Where a step cannot raise
// (the record index answers, the slots hold numbers) it is taken here
// without a call frame; otherwise the procedure itself runs, so an error
// is raised in its own frame.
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

// QX_GOTONR: the next record, unless the current one is the last. Gives
// the record count it read, which the search loop reads next with nothing
// run between.
double next() {
  Value& no = sysmem(REC_NO);
  const Value& count = sysmem(REC_COUNT);
  if (!no.is_number() || !count.is_number()) [[unlikely]] {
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
  for (double n = from, count = rec_count(); n <= count; ++n) {
    load();
    if (holds(condition)) {
      sysmem(SEARCH_FOUND) = true;
      return Value();
    }
    count = next();
  }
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
