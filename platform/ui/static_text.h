// Static text: a text drawn in a rectangle, words wrapped to its width (text_layout.h: a line
// starting with byte 3 is centred; bytes 13 and 10 break lines). Param text fills a printf-like
// format ("%d", "%s") from parameters first. Label: a static text that names a control (its
// link), highlights while the link has the focus, and focuses the link when clicked or when its
// hot key is pressed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/view.h"

namespace ui {

class StaticText : public View {
 public:
  static constexpr std::uint16_t kTypeId = 17;

  StaticText(const Rect& bounds, std::string text);
  static std::unique_ptr<StaticText> Load(streams::Stream& stream);

  // The text as drawn (a param text's formatted text).
  virtual std::string GetText() const { return text_; }
  const std::string& text() const { return text_; }
  // Replaces the text and redraws.
  void SetText(std::string text);

  void Draw() override;
  Palette GetPalette() const override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 protected:
  void LoadStaticTextFields(streams::Stream& stream);

 private:
  std::string text_;
};

class ParamText : public StaticText {
 public:
  static constexpr std::uint16_t kTypeId = 20;
  using Param = std::variant<std::int32_t, std::string>;

  // `format` holds %d and %s conversions (also %ld, %u, %x, %c, a width, "-" and "0" flags);
  // param_count is the number of parameters it expects.
  ParamText(const Rect& bounds, std::string format, int param_count);
  static std::unique_ptr<ParamText> Load(streams::Stream& stream);

  int param_count() const { return param_count_; }
  // Sets the parameters and redraws. Missing ones show as 0 or empty; a conversion that does not
  // fit its parameter's kind shows the parameter as the other kind would.
  void SetParams(std::vector<Param> params);
  std::string GetText() const override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 private:
  int param_count_;
  std::vector<Param> params_;
};

class Label : public StaticText {
 public:
  static constexpr std::uint16_t kTypeId = 18;

  // `link` (a sibling, not owned; may be null) is the control the label names.
  Label(const Rect& bounds, std::string text, View* link);
  static std::unique_ptr<Label> Load(streams::Stream& stream);

  View* link() const { return link_; }
  void SetLink(View* link) { link_ = link; }

  void Draw() override;
  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 private:
  void FocusLink(Event& event);

  View* link_;  // a sibling, not owned
  bool light_ = false;
};

}  // namespace ui
