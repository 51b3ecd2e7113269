/*
 * Keeps at most one keyboard open, in a static slot, and edits its UTF-8 text in whole characters.
 * Open makes the previous keyboard lose focus, fills the slot and tells the backend through Show.
 * Submit, Cancel and LoseFocus all end in Close, which fixes the final status, empties the slot
 * and calls Hide. Callers share ownership, so they can still read the text and status of a closed
 * keyboard.
 */
#include "engine/device/TouchScreenKeyboard.h"

namespace engine {

namespace {

// An empty pointer in this slot means that no keyboard is open.
std::shared_ptr<TouchScreenKeyboard>& Open_() {
    static std::shared_ptr<TouchScreenKeyboard> open;
    return open;
}

std::unique_ptr<KeyboardBackend>& Backend_() {
    static std::unique_ptr<KeyboardBackend> backend = std::make_unique<ScriptedKeyboard>();
    return backend;
}

// Continuation bytes have the bit form 10xxxxxx, that is 0x80 to 0xBF.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes in the sequence led by `c` (0 for a byte that cannot lead one).
size_t SequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 could only lead overlong forms, and bytes above 0xF4 would lead past U+10FFFF,
    // so they fall through to 0.
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

size_t CharacterCount(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

// Cuts `s` after `limit` characters (0: no limit), never inside a character.
void CutTo(std::string& s, int limit) {
    if (limit <= 0) return;
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(s[i]))) continue;
        // Here i is the first byte of the first character too many. With "aéb" and a limit of 2,
        // the bytes are a, C3, A9, b and the cut falls at index 3, which keeps "aé".
        if (chars == static_cast<size_t>(limit)) {
            s.resize(i);
            return;
        }
        ++chars;
    }
}

}  // namespace

std::shared_ptr<TouchScreenKeyboard> TouchScreenKeyboard::Open(std::string text, TouchScreenKeyboardType keyboardType,
                                                               bool autocorrection, bool multiline, bool secure,
                                                               bool alert, std::string textPlaceholder,
                                                               int characterLimit) {
    // Done before the slot is refilled, so the backend gets Hide for the old keyboard before Show
    // for the new one. The local pointer keeps the old one alive meanwhile.
    if (auto previous = Open_()) previous->LoseFocus();
    auto k = std::make_shared<TouchScreenKeyboard>(Key{});
    k->type = keyboardType;
    k->autocorrect = autocorrection;
    k->multi = multiline;
    k->secret = secure;
    k->alertStyle = alert;
    k->placeholder = std::move(textPlaceholder);
    k->limit = characterLimit > 0 ? characterLimit : 0;
    k->value = std::move(text);
    CutTo(k->value, k->limit);
    // Stored before Show, so a backend that asks for Current() there gets this keyboard.
    Open_() = k;
    Backend_()->Show(*k);
    return k;
}

std::shared_ptr<TouchScreenKeyboard> TouchScreenKeyboard::Current() { return Open_(); }

void TouchScreenKeyboard::SetBackend(std::unique_ptr<KeyboardBackend> backend) {
    // The old backend is destroyed here, so a reference taken earlier from Backend() must not be
    // used afterwards.
    Backend_() = backend ? std::move(backend) : std::make_unique<ScriptedKeyboard>();
}

KeyboardBackend& TouchScreenKeyboard::Backend() { return *Backend_(); }

void TouchScreenKeyboard::SetText(std::string text) {
    value = std::move(text);
    CutTo(value, limit);
}

void TouchScreenKeyboard::SetCharacterLimit(int newLimit) {
    limit = newLimit > 0 ? newLimit : 0;
    // A lower limit cuts the present text at once; raising it later does not bring the lost
    // characters back.
    CutTo(value, limit);
}

void TouchScreenKeyboard::Type(std::string_view utf8) {
    size_t i = 0;
    while (i < utf8.size() && state == Status::Visible) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        size_t len = SequenceLength(lead);
        // A sequence that runs past the end of the input counts as broken. Nothing is held over
        // between calls, so each character must arrive whole in one call.
        bool valid = len > 0 && i + len <= utf8.size();
        for (size_t k = 1; valid && k < len; ++k)
            valid = IsContinuation(static_cast<unsigned char>(utf8[i + k]));
        if (!valid) {  // a broken sequence: skip its first byte
            ++i;
            continue;
        }
        std::string_view ch = utf8.substr(i, len);
        i += len;
        // On a one-line keyboard the rest of the input is dropped: "ab\ncd" leaves "ab" with
        // status Done. In a multi-line one a carriage return is stored as a line feed.
        if (lead == '\n' || lead == '\r') {
            if (!multi) {
                Submit();
                return;
            }
            ch = "\n";
        } else if (lead < 0x20 || lead == 0x7F || (lead == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0)) {
            // U+0080 to U+009F are encoded as C2 80 to C2 9F, hence the test of the second byte
            // against 0xA0.
            continue;  // C0 and C1 control characters
        }
        // Goes on instead of returning, so a line break later in the input can still submit a
        // one-line keyboard that is full.
        if (limit > 0 && CharacterCount(value) >= static_cast<size_t>(limit)) continue;
        value.append(ch);
    }
}

void TouchScreenKeyboard::Backspace() {
    if (state != Status::Visible || value.empty()) return;
    // Walks back to the lead byte so the whole character goes: in "aé" i moves from 2 to 1,
    // leaving "a".
    size_t i = value.size() - 1;
    while (i > 0 && IsContinuation(static_cast<unsigned char>(value[i]))) --i;
    value.resize(i);
}

void TouchScreenKeyboard::Close(Status how) {
    // The first close wins: later ones change neither the status nor call Hide again.
    if (state != Status::Visible) return;
    state = how;
    // Keep this keyboard alive while the backend hears of it.
    std::shared_ptr<TouchScreenKeyboard> self;
    // Moving the pointer out empties the slot, so Current() no longer returns this keyboard while
    // Hide runs.
    if (Open_().get() == this) self = std::move(Open_());
    Backend_()->Hide(*this);
}

// ---------------------------------------------------------------- scripted backend

void ScriptedKeyboard::Show(TouchScreenKeyboard&) { ++shown; }
void ScriptedKeyboard::Hide(TouchScreenKeyboard&) { ++hidden; }

namespace {
template <class F>
bool OnOpen(F&& f) {
    // Holding a shared pointer keeps the keyboard alive even when f closes it and so empties the
    // slot.
    auto k = TouchScreenKeyboard::Current();
    if (!k) return false;
    f(*k);
    return true;
}
}  // namespace

// Takes the same path as real input, limit and filtering included. True means a keyboard was open,
// not that the text changed.
bool ScriptedKeyboard::Type(std::string_view utf8) {
    return OnOpen([&](TouchScreenKeyboard& k) { k.Type(utf8); });
}
bool ScriptedKeyboard::Backspace() {
    return OnOpen([](TouchScreenKeyboard& k) { k.Backspace(); });
}
bool ScriptedKeyboard::PressDone() {
    return OnOpen([](TouchScreenKeyboard& k) { k.Submit(); });
}
bool ScriptedKeyboard::PressCancel() {
    return OnOpen([](TouchScreenKeyboard& k) { k.Cancel(); });
}
bool ScriptedKeyboard::LoseFocus() {
    return OnOpen([](TouchScreenKeyboard& k) { k.LoseFocus(); });
}

}  // namespace engine
