// What the fuzz targets of stored views share: a registry with every framework type (and those
// a target adds), and one headless program to draw in, both made once for the whole run.
#pragma once

#include <cstdlib>

#include "platform/streams/collection_types.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/list_types.h"
#include "platform/ui/program.h"
#include "platform/ui/screen/test_screen.h"

namespace ui::fuzz {

// The framework's collections, core, controls and lists, then what `more` registers; any
// failure stops the run.
template <typename More>
const streams::TypeRegistry& ViewRegistry(More more) {
  static const streams::TypeRegistry* registry = [&more] {
    auto* r = new streams::TypeRegistry();
    if (!streams::RegisterCollectionTypes(*r).ok() || !RegisterCoreTypes(*r).ok() ||
        !RegisterControlTypes(*r).ok() || !RegisterListTypes(*r).ok() || !more(*r).ok()) {
      std::abort();
    }
    return r;
  }();
  return *registry;
}

inline Program& HeadlessProgram() {
  static TestScreen* screen = new TestScreen(80, 25);
  static Program* program = new Program(*screen);
  return *program;
}

}  // namespace ui::fuzz
