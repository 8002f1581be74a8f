// The help file reader over arbitrary bytes: it opens or refuses the file, every topic it reads
// (or the message it shows instead) fits the layout, and a viewer lays any of them out and
// walks its references without leaving the laid-out lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/streams/memory_stream.h"
#include "platform/ui/help_file.h"
#include "platform/ui/help_window.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  std::unique_ptr<ui::HelpFile> file;
  auto stream = std::make_unique<streams::MemoryStream>(streams::Borrowed{bytes});
  if (!ui::HelpFile::Open(std::move(stream), &file).ok()) return 0;
  const std::size_t contexts = std::min<std::size_t>(file->index_size(), 64);
  for (std::size_t c = 0; c < contexts; ++c) {
    if (!ui::CheckHelpTopic(file->GetTopic(static_cast<std::uint16_t>(c))).ok()) {
      fuzz::Broken();
    }
  }
  const int width = 1 + static_cast<int>(size % 40);
  for (std::size_t c = 0; c < contexts; ++c) {
    if (!file->HasTopic(static_cast<std::uint16_t>(c))) continue;
    ui::HelpViewer viewer(ui::Rect(0, 0, width, 4), nullptr, nullptr, *file,
                          static_cast<std::uint16_t>(c));
    const int refs = static_cast<int>(viewer.topic().cross_refs.size());
    for (int i = 0; i < std::min(refs, 32); ++i) {
      viewer.SelectCrossRef(i);
      const ui::Point p = viewer.CrossRefPosition(i);
      if (p.y < 0 || p.y >= std::max(1, viewer.LineCount())) fuzz::Broken();
    }
  }
  return 0;
}
