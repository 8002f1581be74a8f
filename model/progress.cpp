#include "model/progress.h"

namespace model {

Progress& NoProgress() {
  static Progress none;
  return none;
}

}  // namespace model
