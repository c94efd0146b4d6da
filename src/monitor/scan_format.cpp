#include "monitor/scan_format.h"

#include <algorithm>
#include <new>
#include <span>

#include "runtime/counted_heap.h"

namespace {

class CharSet {
public:
    void Add(wchar_t character) {
        if (count_ % kGrowth == 0) Grow();
        ranges_.get()[count_++] = {character, character};
    }

    // Makes high the end of the last range. False when there is none, or when it would run backwards.
    bool ExtendTo(wchar_t high) {
        if (count_ == 0 || high < Ranges().back().low) return false;
        Ranges().back().high = high;
        return true;
    }

    bool Contains(wchar_t character) const {
        return std::ranges::any_of(
            Ranges(), [=](Range range) { return range.low <= character && character <= range.high; });
    }

private:
    struct Range {
        wchar_t low;
        wchar_t high;
    };
    static constexpr size_t kGrowth = 10;

    std::span<Range> Ranges() const { return {ranges_.get(), count_}; }

    void Grow() {
        auto larger = AllocSplBlock<Range>((count_ + kGrowth) * sizeof(Range));
        if (!larger) throw std::bad_alloc();
        std::ranges::copy(Ranges(), larger.get());
        ranges_ = std::move(larger);
    }

    SplPtr<Range> ranges_;
    size_t count_ = 0;
};

// Takes one character of the format, with its escape resolved. NUL means that the format cannot go on.
wchar_t TakeCharacter(const wchar_t*& format) {
    const bool escaped = *format == L'\\';
    if (escaped) ++format;
    if (*format == L'\0') return L'\0';
    const wchar_t character = *format++;
    if (!escaped) return character;
    switch (character) {
        case L'n':
            return L'\n';
        case L'r':
            return L'\r';
        case L't':
            return L'\t';
        case L'0':
            return L'\0';
        default:
            return character;
    }
}

// Reads up to and including the closing bracket.
bool ReadSet(const wchar_t*& format, CharSet& set) {
    bool inRange = false;
    while (*format != L']') {
        if (*format == L'-') {
            inRange = true;
            ++format;
            continue;
        }
        const wchar_t character = TakeCharacter(format);
        if (character == L'\0') return false;
        if (!std::exchange(inRange, false)) {
            set.Add(character);
        } else if (!set.ExtendTo(character)) {
            return false;
        }
    }
    ++format;
    return true;
}

bool MatchCharacter(const wchar_t*& format, const wchar_t*& input) {
    const wchar_t character = TakeCharacter(format);
    return character != L'\0' && *input++ == character;
}

// format stands behind the "%" or "%*". field is null for a conversion that stores nothing.
bool MatchConversion(const wchar_t*& format, const wchar_t*& input, wchar_t* field) {
    const wchar_t* word = L"[^ \t]";
    const bool isWord = *format == L's';
    if (isWord) ++format;
    const bool wellFormed = ScanCharClass(isWord ? &word : &format, &input, &field) == 0;
    if (field) *field = L'\0';
    return wellFormed;
}

}  // namespace

int ScanCharClass(const wchar_t** format, const wchar_t** input, wchar_t** output) {
    if (!format || !*format || !input || !*input || !output || **format != L'[') return 1;
    ++*format;
    const bool negated = **format == L'^';
    if (negated) ++*format;
    CharSet set;
    if (!ReadSet(*format, set)) return 1;

    for (; **input != L'\0' && set.Contains(**input) != negated; ++*input) {
        if (*output) *(*output)++ = **input;
    }
    return 0;
}

void ScanFormat(const wchar_t* input, const wchar_t* format, wchar_t* field1, wchar_t* field2) {
    *field1 = *field2 = L'\0';
    wchar_t* nextField = field1;
    for (bool matched = true; matched;) {
        const bool isDirective = *format == L'%';
        if (isDirective) ++format;
        if (!isDirective || *format == L'%') {
            matched = MatchCharacter(format, input);
        } else if (*format == L'*') {
            matched = MatchConversion(++format, input, nullptr);
        } else {
            matched = nextField && MatchConversion(format, input, nextField);
            nextField = nextField == field1 ? field2 : nullptr;
        }
    }
}
