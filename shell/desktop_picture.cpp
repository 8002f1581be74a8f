/*
 * Loads the picture into a fixed buffer and paints it cell by cell as the desktop background. The
 * view keeps a reference to the buffer, so drawing reads no file.
 */
#include "shell/desktop_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/ui/back_end.h"
#include "platform/ui/draw_buffer.h"

namespace shell {

int ReadDesktopPicture(const std::filesystem::path& path, PictureBuffer* picture) {
  // Filled first, so whatever the reads below do not reach already has its value.
  picture->fill(kPictureFill);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  std::size_t got = 0;
  int error = 0;
  // One read may deliver less than asked, so reading goes on until the buffer is full or the file
  // ends; an interrupted call is repeated.
  while (got < picture->size()) {
    const ssize_t n = ::read(fd, picture->data() + got, picture->size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) break;  // a short file: the rest stays kPictureFill
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return error;
}

DesktopPicture::DesktopPicture(const ui::Rect& bounds, const PictureBuffer& picture)
    : Background(bounds), picture_(picture) {
  SetGrowMode(ui::kGfGrowHiX | ui::kGfGrowHiY);
}

void DesktopPicture::Draw() {
  const int width = size().x;
  const int height = size().y;
  const int picture_width = std::min(width, kPictureColumns);
  const std::uint8_t plain = MapColor(1);
  std::vector<ui::Cell> row(static_cast<std::size_t>(std::max(width, 0)));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      ui::Cell& cell = row[static_cast<std::size_t>(x)];
      if (y < kPictureRows && x < picture_width) {
        // Two bytes a cell: row 2, column 5 gives (2 * 80 + 5) * 2 = 330, the character, with its
        // attribute at 331.
        const std::size_t at = (static_cast<std::size_t>(y) * kPictureColumns + x) * 2;
        cell = ui::Cell{picture_[at], picture_[at + 1]};
      } else {
        cell = ui::Cell{pattern(), plain};
      }
    }
    WriteBuf(0, y, width, 1, row);
  }
}

}  // namespace shell
