/*
 * Turns running totals into progress steps, starting the display at the first report; without a
 * report, neither Start nor Finish is called.
 */
#include "model/progress.h"

#include <algorithm>
#include <limits>

namespace model {

Progress& NoProgress() {
  static Progress none;
  return none;
}

ProgressSteps::~ProgressSteps() {
  if (started_) progress_.Finish();
}

void ProgressSteps::operator()(std::int64_t done, std::int64_t total) {
  if (!started_) {
    progress_.Start(title_, static_cast<std::int32_t>(std::min<std::int64_t>(
                                total, std::numeric_limits<std::int32_t>::max())));
    started_ = true;
  }
  // Reports of 3, 3 and 10 advance by 3, nothing and 7; a lower total never moves the display
  // back.
  if (done > shown_) progress_.Advance(done - shown_);
  shown_ = std::max(shown_, done);
}

}  // namespace model
