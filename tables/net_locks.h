// The lock operations that the card and text layers call unconditionally.
//
// On a network engine they lock, unlock and refresh, and report refusals through the engine's
// NetReporter; on a local engine they do nothing, report success and leave the cursor's last
// result as it was. None of them waits for another station's lock (only, inside the engine, for
// another station's write in progress, which lasts one write).
#pragma once

#include <cstdint>

#include "tables/cursor.h"
#include "tables/engine.h"
#include "tables/result_codes.h"

namespace tables {

// The text of a refused lock.
inline constexpr char kLockedByOtherUser[] = "Locked by other user";

// Locks the cursor's current row. A row that another station holds gives the warning "Locked by
// other user" and false, without taking a lock. *handle is set when true on a network engine.
bool LockRow(Cursor& cursor, std::uint16_t* handle);

// Unlocks by handle; the outcome is ignored. Always true.
bool UnlockRow(Cursor& cursor, std::uint16_t handle);

// Takes the table lock of `kind` (1 or 2); any refusal gives the warning "Locked by other user".
bool LockTable(Cursor& cursor, int kind);

// Releases the table lock of `kind`; an error is shown as an engine error and gives false.
bool UnlockTable(Cursor& cursor, int kind);

// Refreshes the cursor when its table changed since its last refresh.
void RefreshIfChanged(Cursor& cursor);

// For a code above 0 shows the warning "Net Error" with the engine's text for the code (the
// shorter table, EngineErrorText). Returns the code.
ResultCode ShowNetError(const Engine& engine, ResultCode code);

}  // namespace tables
