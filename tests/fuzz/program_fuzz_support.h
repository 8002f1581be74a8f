// What the fuzz targets of the program's own records share: the registry vantaro reads every
// stored object through (shell::RegisterProgramTypes, in its order of start-up), and a small card
// list of mixed titles for the views that show one.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "model/card_list.h"
#include "model/card_record.h"
#include "platform/streams/cp866.h"
#include "platform/streams/type_registry.h"
#include "shell/registrations.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

inline const streams::TypeRegistry& ProgramRegistry() {
  return RegistryOf<shell::RegisterProgramTypes>();
}

// Five cards of topic 1, numbered from 1, Latin and Cyrillic titles; the third has marks.
inline std::unique_ptr<model::CardList> SampleCardList() {
  using namespace streams::literals;
  auto list = std::make_unique<model::CardList>(8, 8);
  const std::string_view titles[] = {"Alpha", "Zebra", "Алгебра"_cp, "Геометрия"_cp, "Рекурсия"_cp};
  std::int32_t number = 1;
  for (std::string_view title : titles) {
    auto card = model::CardRecord::Create(1, number++);
    card->SetTitle(title);
    if (number == 4) {
      card->SetMarkFirst("*");
      card->SetMarkSecond("2");
    }
    if (!list->Insert(card).inserted) std::abort();
  }
  return list;
}

}  // namespace fuzz
