/*
 * Builds the settings dialog and carries values between its controls and the engine settings.
 * MakeOptionsDialog comes first, because it fills the OptionsControls through which
 * FillOptionsDialog and ReadOptionsDialog reach the fields; those pointers are borrowed from the
 * dialog and end with it. The number fields follow kNumberFields by position, so the arrays here
 * must keep its order. UnshownValuesMessage checks the file's values against what the fields can
 * hold, so the user can be warned before OK replaces them.
 */
#include "options/options_dialog.h"

#include <charconv>
#include <string>
#include <string_view>
#include <utility>

#include "platform/streams/cp866.h"
#include "platform/ui/button.h"
#include "platform/ui/commands.h"
#include "platform/ui/static_text.h"
#include "platform/ui/validator.h"

namespace options {

using namespace streams::literals;

namespace {

// The dialog takes ownership of the new line and the result is a borrowed pointer. A null
// validator, as the two path fields pass, leaves the text unchecked.
ui::InputLine* AddInput(ui::Dialog& d, ui::Rect bounds, int max_length,
                        std::unique_ptr<ui::Validator> validator) {
  return d.Insert(std::make_unique<ui::InputLine>(bounds, max_length, std::move(validator)));
}

void AddLabel(ui::Dialog& d, ui::Rect bounds, std::string_view text, ui::View* link) {
  d.Insert(std::make_unique<ui::Label>(bounds, std::string(text), link));
}

// The field's text when the user left it as it was shown; then the stored value stays whole.
std::string KeepUnlessEdited(const std::string& field, const std::string& stored) {
  // True only for a full field that equals the start of a longer stored path, which is how a cut
  // but untouched path looks. If the field held 5 characters, "/data/texts" would show as "/data"
  // and come back whole, while "/dat" would count as an edit.
  if (stored.size() > field.size() && stored.compare(0, field.size(), field) == 0 &&
      field.size() == static_cast<std::size_t>(kPathFieldLength)) {
    return stored;
  }
  return field;
}

}  // namespace

std::unique_ptr<ui::Dialog> MakeOptionsDialog(OptionsControls* c) {
  auto d = std::make_unique<ui::Dialog>(ui::Rect(0, 0, 60, 21), std::string("Опции"_cp));
  d->SetOptions(d->options() | ui::kOfCentered);

  // The button order is the stored mode: the first button is 0 and the second is 1, as filling and
  // reading assume.
  c->mode = d->Insert(std::make_unique<ui::RadioButtons>(
      ui::Rect(2, 3, 20, 6),
      std::vector<std::string>{std::string("~Л~окальная"_cp), std::string("~С~етевая"_cp)}));
  AddLabel(*d, ui::Rect(1, 2, 20, 3), "~Т~ип настройки"_cp, c->mode);

  // The control member points at the OptionsControls slot to fill, so one loop can create each
  // line and store it in its own slot.
  struct NumberRow {
    ui::InputLine** control;
    int y;
    int label_x;
    std::string_view label;
  };
  // These rows pair with kNumberFields by index; a row out of order would get another field's
  // digit count and limits.
  const NumberRow rows[] = {
      {&c->buffer_size, 3, 24, "~Р~азмер буфера (8 - 256)"_cp},
      {&c->max_tables, 5, 24, "~О~ткрытых таблиц (1 - 64)"_cp},
      {&c->max_record_buffers, 7, 2, "~М~аксимальное число открытых записей (1 - 512)"_cp},
      {&c->max_locks, 9, 2, "~Ч~исло lock записей на таблицу (1 - 128)"_cp},
      {&c->max_files, 11, 2, "Макс. ч~и~сло открытых файлов (3 - 255)"_cp},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const NumberField& f = kNumberFields[i];
    *rows[i].control = AddInput(*d, ui::Rect(52, rows[i].y, 58, rows[i].y + 1), f.max_digits,
                                std::make_unique<ui::RangeValidator>(f.limit.low, f.limit.high));
    AddLabel(*d, ui::Rect(rows[i].label_x, rows[i].y, 50, rows[i].y + 1), rows[i].label,
             *rows[i].control);
  }

  c->control_directory = AddInput(*d, ui::Rect(3, 14, 58, 15), kPathFieldLength, nullptr);
  AddLabel(*d, ui::Rect(2, 13, 50, 14), "~П~уть к директории, содержащую сетевой файл"_cp,
           c->control_directory);
  c->texts_path = AddInput(*d, ui::Rect(3, 16, 58, 17), kPathFieldLength, nullptr);
  AddLabel(*d, ui::Rect(2, 15, 50, 16), "Путь к ресурсу текстов"_cp, c->texts_path);

  d->Insert(
      std::make_unique<ui::Button>(ui::Rect(5, 18, 30, 20), "~O~k", ui::kCmOK, ui::kBfDefault));
  d->Insert(std::make_unique<ui::Button>(ui::Rect(30, 18, 55, 20), std::string("~О~тменить"_cp),
                                         ui::kCmCancel, ui::kBfNormal));
  return d;
}

constexpr std::string_view kLineWord = "Строка "_cp;
constexpr std::string_view kAllowedWord = "допустимо "_cp;
constexpr std::string_view kPathTooLong = "путь длиннее поля"_cp;
// The leading \x03 centres a line of a message box. It works per line, so the lines built below
// each start with their own.
constexpr std::string_view kUnshownHeading =
    "\x03В morvalen.env есть значения, которых поля не покажут:\n"_cp;
constexpr std::string_view kOkWritesTheFields = "\x03OK запишет то, что в полях."_cp;

std::string UnshownValuesMessage(const common::WrittenNumbers& written,
                                 const common::EngineSettings& settings,
                                 const std::string& texts_path) {
  std::string lines;
  for (std::size_t i = 0; i < std::size(kNumberFields); ++i) {
    const NumberField& f = kNumberFields[i];
    const std::string& text = written[i + 1];  // lines 2-6; line 1 is the mode
    // With no text recorded for this line there is nothing the field could fail to show.
    if (text.empty()) continue;
    std::string_view digits = text;
    // std::from_chars takes a minus sign but no plus, so a plus is stripped first.
    if (digits.front() == '+') digits.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must parse, and 0 passes even when it is below the low limit. With limits
    // 8..256, "300" is reported and "0" is not; a number too big for long long fails through the
    // error code.
    const bool in_range = error == std::errc() && end == digits.data() + digits.size() &&
                          (value == 0 || (value >= f.limit.low && value <= f.limit.high));
    // A value in range can still be too long to show: "0064" is 64 but needs four places, so a
    // field of three digits gets it reported.
    if (in_range && static_cast<int>(digits.size()) <= f.max_digits) continue;
    lines += "\x03";
    lines += kLineWord;
    lines += std::to_string(i + 2) + ": " + text + " (";
    lines += kAllowedWord;
    lines += std::to_string(f.limit.low) + ".." + std::to_string(f.limit.high) + ")\n";
  }
  const std::pair<int, const std::string*> paths[] = {{7, &settings.control_directory},
                                                      {8, &texts_path}};
  for (const auto& [line, path] : paths) {
    // A path of exactly kPathFieldLength characters still fits and is not reported.
    if (path->size() <= static_cast<std::size_t>(kPathFieldLength)) continue;
    lines += "\x03";
    lines += kLineWord;
    lines += std::to_string(line) + ": ";
    lines += kPathTooLong;
    lines += "\n";
  }
  // An empty result tells the caller that no box is needed.
  if (lines.empty()) return lines;
  std::string text(kUnshownHeading);
  text += lines;
  text += kOkWritesTheFields;
  return text;
}

void FillOptionsDialog(const OptionsControls& c, const common::EngineSettings& settings,
                       const std::string& texts_path) {
  // Any nonzero mode selects the second button, and reading back gives 1, so a stored 5 becomes 1
  // after OK.
  c.mode->SetValue(settings.mode != 0 ? 1 : 0);
  ui::InputLine* numbers[] = {c.buffer_size, c.max_tables, c.max_record_buffers, c.max_locks,
                              c.max_files};
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    // The field in limit is a pointer to a member of EngineSettings, which lets one loop reach a
    // different setting on each pass.
    numbers[i]->SetText(std::to_string(settings.*kNumberFields[i].limit.field));
  }
  c.control_directory->SetText(settings.control_directory);
  c.texts_path->SetText(texts_path);
  // Focus can be set only through the owning group, so controls outside a dialog are just filled.
  if (c.mode->owner() != nullptr) {
    // The first control of the tab order: the one after the last inserted.
    c.mode->owner()->SetCurrent(nullptr);
    c.mode->owner()->SelectNext(true);
  }
}

void ReadOptionsDialog(const OptionsControls& c, common::EngineSettings& settings,
                       std::string& texts_path) {
  settings.mode = c.mode->value() == 1 ? 1 : 0;
  ui::InputLine* numbers[] = {c.buffer_size, c.max_tables, c.max_record_buffers, c.max_locks,
                              c.max_files};
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    const std::string& text = numbers[i]->text();
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int value = 0;
    // The result is not checked: an empty field, or one without leading digits, leaves value at 0.
    // The range limits are the validators' task, not this loop's.
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    settings.*kNumberFields[i].limit.field = static_cast<std::int16_t>(value);
  }
  // Must run before the assignment below, because it compares the field with the path still stored
  // in settings.
  std::string directory = KeepUnlessEdited(c.control_directory->text(), settings.control_directory);
  // The cap applies to a kept stored path as well as to an edited one.
  if (directory.size() > common::EngineSettings::kControlDirectoryMax) {
    directory.resize(common::EngineSettings::kControlDirectoryMax);
  }
  settings.control_directory = directory;
  texts_path = KeepUnlessEdited(c.texts_path->text(), texts_path);
}

}  // namespace options
