// A set of command numbers 0..65535: which commands are enabled right now.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

namespace ui {

// Holds one bit for each std::uint16_t value, so no command number can be out of range for the
// bitset calls. The bits take 8 KB, which each copy of a set duplicates; pass sets by reference
// where a copy is not needed.
class CommandSet {
 public:
  // A default-built set is empty, the opposite of All().
  CommandSet() = default;
  CommandSet(std::initializer_list<std::uint16_t> commands) {
    for (std::uint16_t c : commands) Enable(c);
  }
  // Every command enabled.
  static CommandSet All() {
    CommandSet s;
    s.bits_.set();
    return s;
  }

  bool Has(std::uint16_t command) const { return bits_.test(command); }
  void Enable(std::uint16_t command) { bits_.set(command); }
  void Disable(std::uint16_t command) { bits_.reset(command); }
  void Enable(const CommandSet& s) { bits_ |= s.bits_; }
  void Disable(const CommandSet& s) { bits_ &= ~s.bits_; }
  bool Empty() const { return bits_.none(); }

  CommandSet& operator|=(const CommandSet& s) {
    bits_ |= s.bits_;
    return *this;
  }
  CommandSet& operator&=(const CommandSet& s) {
    bits_ &= s.bits_;
    return *this;
  }
  // The left operand is taken by value and serves as the working copy, so neither argument of the
  // caller changes.
  friend CommandSet operator|(CommandSet l, const CommandSet& r) { return l |= r; }
  friend CommandSet operator&(CommandSet l, const CommandSet& r) { return l &= r; }
  friend bool operator==(const CommandSet&, const CommandSet&) = default;

 private:
  std::bitset<65536> bits_;
};

}  // namespace ui
