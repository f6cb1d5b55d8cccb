/*
 * Converts between the packed hot-key words and Qt key combinations. VirtualKeyToQt is the one
 * mapping: arithmetic for digits, letters, the keypad and the function keys, and table lookup for
 * the rest. ShortCutToKeySequence applies it forward and adds the modifier bits.
 * KeyCombinationToShortCut inverts it by scanning every code from 1 to 0xFF for the first one that
 * maps to the same key and keypad flag.
 */
#include "widgets/short_cut_keys.h"

namespace ts {
namespace {

// Modifier bits of the packed word; the low byte holds the key code and is masked off separately.
constexpr std::uint32_t kShift = 0x2000;
constexpr std::uint32_t kCtrl = 0x4000;
constexpr std::uint32_t kAlt = 0x8000;

struct TKeyName {
    int VirtualKey;
    Qt::Key Key;
};

// Keys outside the ranges that map by arithmetic, in virtual-key order.
constexpr TKeyName kKeys[] = {
    {0x08, Qt::Key_Backspace},    {0x09, Qt::Key_Tab},         {0x0C, Qt::Key_Clear},
    {0x0D, Qt::Key_Return},       {0x13, Qt::Key_Pause},       {0x14, Qt::Key_CapsLock},
    {0x1B, Qt::Key_Escape},       {0x20, Qt::Key_Space},       {0x21, Qt::Key_PageUp},
    {0x22, Qt::Key_PageDown},     {0x23, Qt::Key_End},         {0x24, Qt::Key_Home},
    {0x25, Qt::Key_Left},         {0x26, Qt::Key_Up},          {0x27, Qt::Key_Right},
    {0x28, Qt::Key_Down},         {0x29, Qt::Key_Select},      {0x2A, Qt::Key_Print},
    {0x2B, Qt::Key_Execute},      {0x2C, Qt::Key_Print},       {0x2D, Qt::Key_Insert},
    {0x2E, Qt::Key_Delete},       {0x2F, Qt::Key_Help},        {0x5D, Qt::Key_Menu},
    {0x5F, Qt::Key_Sleep},        {0x90, Qt::Key_NumLock},     {0x91, Qt::Key_ScrollLock},
    {0xBA, Qt::Key_Semicolon},    {0xBB, Qt::Key_Equal},       {0xBC, Qt::Key_Comma},
    {0xBD, Qt::Key_Minus},        {0xBE, Qt::Key_Period},      {0xBF, Qt::Key_Slash},
    {0xC0, Qt::Key_QuoteLeft},    {0xDB, Qt::Key_BracketLeft}, {0xDC, Qt::Key_Backslash},
    {0xDD, Qt::Key_BracketRight}, {0xDE, Qt::Key_Apostrophe},
};

// The numeric keypad's operators, 0x6A to 0x6F.
constexpr Qt::Key kKeypadOperators[] = {Qt::Key_Asterisk, Qt::Key_Plus,   Qt::Key_Comma,
                                        Qt::Key_Minus,    Qt::Key_Period, Qt::Key_Slash};

}  // namespace

QKeyCombination VirtualKeyToQt(int vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return QKeyCombination(static_cast<Qt::Key>(vk));  // Qt keys share the ASCII codes
    // Example: 0x65 gives Key_5 with KeypadModifier, which keeps the keypad's digits apart from
    // the top-row digits 0x30 to 0x39.
    if (vk >= 0x60 && vk <= 0x69)
        return QKeyCombination(Qt::KeypadModifier, static_cast<Qt::Key>(Qt::Key_0 + vk - 0x60));
    // The operators are found by offset: 0x6C gives kKeypadOperators[2], Key_Comma with
    // KeypadModifier.
    if (vk >= 0x6A && vk <= 0x6F)
        return QKeyCombination(Qt::KeypadModifier, kKeypadOperators[vk - 0x6A]);
    // The 24 codes 0x70 to 0x87 map by offset to F1 to F24; 0x71 gives Key_F2.
    if (vk >= 0x70 && vk <= 0x87)
        return QKeyCombination(static_cast<Qt::Key>(Qt::Key_F1 + vk - 0x70));
    // Linear scan of the table; a code in none of the ranges and not listed ends as Key_unknown.
    for (const TKeyName& k : kKeys)
        if (k.VirtualKey == vk) return QKeyCombination(k.Key);
    return QKeyCombination(Qt::Key_unknown);
}

QKeySequence ShortCutToKeySequence(std::uint32_t shortCut) {
    // Only bits 0-7 choose the key, so a word of 0, or one with modifier bits but no key code,
    // maps to Key_unknown and gives the empty sequence.
    const QKeyCombination key = VirtualKeyToQt(static_cast<int>(shortCut & 0xFF));
    if (key.key() == Qt::Key_unknown) return {};
    // Starts from the keypad flag that VirtualKeyToQt may have set, then adds each modifier bit:
    // 0x4000 | 0x41 gives Ctrl+A.
    Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    if (shortCut & kShift) modifiers |= Qt::ShiftModifier;
    if (shortCut & kCtrl) modifiers |= Qt::ControlModifier;
    if (shortCut & kAlt) modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, key.key()));
}

std::uint16_t KeyCombinationToShortCut(QKeyCombination keys) {
    // The keypad's keys have codes of their own; other modifiers are the hot key's bits.
    if (keys.key() == Qt::Key_unknown) return 0;
    const Qt::KeyboardModifiers keypad = keys.keyboardModifiers() & Qt::KeypadModifier;
    // The first match wins: Key_Print is listed for both 0x2A and 0x2C, so it always comes back as
    // 0x2A. Key_Comma and Key_Minus match the keypad codes only when the keypad flag is set too.
    for (int vk = 1; vk <= 0xFF; ++vk) {
        const QKeyCombination k = VirtualKeyToQt(vk);
        // Only the keypad flag takes part in the comparison; Shift, Ctrl and Alt are carried over
        // as bits below, and Meta has no bit.
        if (k.key() != keys.key() || k.keyboardModifiers() != keypad) continue;
        std::uint32_t shortCut = static_cast<std::uint32_t>(vk);
        if (keys.keyboardModifiers() & Qt::ShiftModifier) shortCut |= kShift;
        if (keys.keyboardModifiers() & Qt::ControlModifier) shortCut |= kCtrl;
        if (keys.keyboardModifiers() & Qt::AltModifier) shortCut |= kAlt;
        // At most 0xFF plus the three modifier bits, 0xE0FF, so the value fits 16 bits.
        return static_cast<std::uint16_t>(shortCut);
    }
    return 0;
}

}  // namespace ts
