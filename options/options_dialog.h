// The options dialog of vantset: the engine settings of "morvalen.env" in one 60x21 dialog.
//
// Building, filling and reading back are apart from running, so that tests can check each.
#pragma once

#include <memory>
#include <string>

#include "common/engine_settings.h"
#include "common/engine_settings_file.h"
#include "platform/ui/cluster.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"

namespace options {

// The command of the menu item that opens the dialog.
inline constexpr std::uint16_t kCmOptions = 201;

// The dialog's controls (owned by the dialog).
struct OptionsControls {
  ui::RadioButtons* mode = nullptr;  // item 0 local, item 1 network
  ui::InputLine* buffer_size = nullptr;
  ui::InputLine* max_tables = nullptr;
  ui::InputLine* max_record_buffers = nullptr;
  ui::InputLine* max_locks = nullptr;
  ui::InputLine* max_files = nullptr;
  ui::InputLine* control_directory = nullptr;
  ui::InputLine* texts_path = nullptr;
};

// The number fields' limits, in the dialog's order.
struct NumberField {
  const common::EngineSizeLimit& limit;
  int max_digits;
};
inline constexpr NumberField kNumberFields[] = {
    {common::kBufferSizeLimit, 3},       {common::kMaxTablesLimit, 2},
    {common::kMaxRecordBuffersLimit, 3}, {common::kMaxLocksLimit, 3},
    {common::kMaxFilesLimit, 3},
};

// The path fields hold this many characters.
inline constexpr int kPathFieldLength = 72;

// The values of the settings file that the dialog cannot show as the file has them: a number
// outside its field's range (0, the engine's default, is in every range) or wider than the field,
// as the file writes it (`written`), and a path longer than its field. One line each, code page
// 866, centred, ready for a message box; empty when every value fits.
std::string UnshownValuesMessage(const common::WrittenNumbers& written,
                                 const common::EngineSettings& settings,
                                 const std::string& texts_path);

// Builds the dialog with its controls in tab order, centred; fills *controls.
std::unique_ptr<ui::Dialog> MakeOptionsDialog(OptionsControls* controls);

// Shows the settings in the controls and focuses the first control.
void FillOptionsDialog(const OptionsControls& controls, const common::EngineSettings& settings,
                       const std::string& texts_path);

// Reads the controls back into the settings after OK (the number fields are known to be in
// range then). A path the file held longer than its field stays whole when the field was left
// as shown: the field shows only its first characters, and OK must not cut the stored path.
void ReadOptionsDialog(const OptionsControls& controls, common::EngineSettings& settings,
                       std::string& texts_path);

}  // namespace options
