// The desktop picture "Back.bin" and the background view that draws it.
//
// The file holds 23 rows of 80 cells, row-major, 2 bytes a cell: a code page 866 character,
// then its attribute (foreground in the low nibble, background in the high one); 3680 bytes.
// It is read once, before the screen is taken over, into a PictureBuffer that lives for the run.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "platform/ui/background.h"

namespace shell {

inline constexpr int kPictureColumns = 80;
inline constexpr int kPictureRows = 23;
inline constexpr std::size_t kPictureBytes = kPictureColumns * kPictureRows * 2;  // 3680
// The value of the bytes a short file lacks.
inline constexpr std::uint8_t kPictureFill = 26;

using PictureBuffer = std::array<std::uint8_t, kPictureBytes>;

// Reads the first kPictureBytes bytes of `path` into *picture; the bytes a shorter file lacks
// read as kPictureFill. Returns 0, or the errno value when the file cannot be opened or read
// (ENOENT when it does not exist); *picture is then unspecified. Bytes past kPictureBytes are
// not read.
int ReadDesktopPicture(const std::filesystem::path& path, PictureBuffer* picture);

// The desktop's background: the picture at the desktop's top-left corner, 80 x 23 cells with
// their own attributes; on a larger desktop the plain background pattern fills the rest.
class DesktopPicture : public ui::Background {
 public:
  // REQUIRES: `picture` outlives the view.
  DesktopPicture(const ui::Rect& bounds, const PictureBuffer& picture);

  void Draw() override;

 private:
  const PictureBuffer& picture_;
};

}  // namespace shell
