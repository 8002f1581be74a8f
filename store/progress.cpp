/*
 * Every caller shares one Progress object, constructed on the first call.
 */
#include "store/progress.h"

namespace store {

Progress& NoProgress() {
  static Progress none;
  return none;
}

}  // namespace store
