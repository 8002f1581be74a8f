// An input line: one line of editable text, scrolled horizontally when longer than the view.
//
// Keys: printable characters insert (or overwrite, after Ins) at the cursor, replacing a
// selection; Left, Right, Home, End move (with Shift they extend the selection); Backspace and
// Del delete; Ctrl+Y empties the line. The mouse places the cursor, a drag selects, a double
// click selects everything. Arrows at the edges show that the text goes on beyond them.
//
// A validator (owned, optional) is asked on every edit (an edit it refuses is undone) and in
// Valid(): any ending but Cancel with a text the validator refuses shows its error box, selects
// the line and refuses. The dialog record of an input line is max_length + 1 bytes: a length
// byte and the text, padded with zeros (or what the validator transfers, see validator.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/validator.h"
#include "platform/ui/view.h"

namespace ui {

class InputLine : public View {
 public:
  static constexpr std::uint16_t kTypeId = 11;

  // max_length: the most characters the line holds (at most 255, the stored text's limit).
  InputLine(const Rect& bounds, int max_length, std::unique_ptr<Validator> validator = nullptr);
  ~InputLine() override;
  static std::unique_ptr<InputLine> Load(streams::Stream& stream);

  const std::string& text() const { return data_; }
  // Replaces the text (cut to max_length), puts the cursor at its end and selects it all when
  // the line has the focus; redraws.
  void SetText(std::string_view text);
  int max_length() const { return max_length_; }
  int cur_pos() const { return cur_pos_; }
  int first_pos() const { return first_pos_; }
  int sel_start() const { return sel_start_; }
  int sel_end() const { return sel_end_; }
  Validator* validator() const { return validator_.get(); }
  void SetValidator(std::unique_ptr<Validator> validator);

  // Selects the whole text (enable) or nothing, and redraws.
  void SelectAll(bool enable);

  void Draw() override;
  void HandleEvent(Event& event) override;
  void SetState(std::uint16_t mask, bool enable) override;
  bool Valid(std::uint16_t command) override;
  Palette GetPalette() const override;
  std::size_t DataSize() const override;
  void GetData(std::span<std::uint8_t> record) const override;
  void SetData(std::span<const std::uint8_t> record) override;

  std::uint16_t TypeId() const override { return kTypeId; }
  // The validator is stored only with kOfVersion20 set, as the classic layout has it.
  void Store(streams::Stream& stream) const override;

 protected:
  // Reads the input line's fields into a bare one (derived types' loaders use it too).
  void LoadInputLineFields(streams::Stream& stream);
  void SetFields(int cur_pos, int first_pos, int sel_start, int sel_end, std::string data);

 private:
  // Text columns between the edge arrows.
  int TextWidth() const { return size().x - 2; }
  int PosOfMouse(const Event& event) const;
  void AdjustSelection(int anchor, int pos);
  void DeleteSelection();
  bool CanScroll(int delta) const;
  // Keeps the cursor inside the shown part and the cursor of the view on it.
  void ScrollToCursor();
  // Asks the validator about the edited text; false (with the old text back) when it refuses.
  bool CheckValid(bool no_auto_fill, const std::string& old_data, int old_cur_pos);
  void InsertChar(std::uint8_t ch);

  int max_length_;
  int cur_pos_ = 0;
  int first_pos_ = 0;
  int sel_start_ = 0;
  int sel_end_ = 0;
  std::string data_;
  std::unique_ptr<Validator> validator_;
};

}  // namespace ui
