#pragma once
// Hot keys as the add-ons publish them: bits 0-7 a Windows virtual-key code, 0x2000 Shift,
// 0x4000 Ctrl, 0x8000 Alt (the other bits carry nothing).

#include <QKeySequence>
#include <cstdint>

namespace ts {

// The Qt key of a virtual-key code, with Qt::KeypadModifier for the numeric keypad's keys;
// Qt::Key_unknown for codes that have no key of their own (mouse buttons, modifiers alone).
QKeyCombination VirtualKeyToQt(int virtualKey);

// No sequence for 0, for a code without a key and for modifiers without a key.
QKeySequence ShortCutToKeySequence(std::uint32_t shortCut);

// The hot key of a key combination; 0 when the key has no virtual-key code. Meta is dropped.
std::uint16_t KeyCombinationToShortCut(QKeyCombination keys);

}  // namespace ts
