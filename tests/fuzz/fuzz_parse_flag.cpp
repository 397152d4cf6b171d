// Any line of the flags file: blanks around it do not matter, digits always
// read (true unless all zeros, whatever their number), and nothing but the
// two words and number-like text gives a flag.

#include "fuzzsupport.h"
#include "state/statefiles.h"

#include <algorithm>

using namespace tarvelo;

namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QString TrimBlanks(const QString &text) {
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && IsBlank(text[first]))
        ++first;
    while (end > first && IsBlank(text[end - 1]))
        --end;
    return text.mid(first, end - first);
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool HasNonZeroDigit(const QString &text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
}

// Signs, digits and a decimal point, with at least one digit.
bool IsNumberLike(const QString &text) {
    const auto allowed = [](QChar c) {
        return IsAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.';
    };
    return std::all_of(text.begin(), text.end(), allowed) &&
           std::any_of(text.begin(), text.end(), IsAsciiDigit);
}

bool IsWord(const QString &text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

void Check(const QString &line) {
    const std::optional<bool> flag = ParseFlag(line);
    const QString core = TrimBlanks(line);

    FUZZ_CHECK(ParseFlag(QStringLiteral(" \t") + line + QStringLiteral("\t ")) == flag);
    if (!core.isEmpty() && std::all_of(core.begin(), core.end(), IsAsciiDigit)) {
        FUZZ_CHECK(flag == HasNonZeroDigit(core));
        FUZZ_CHECK(ParseFlag(QLatin1Char('-') + core) == flag);
    }
    if (!flag)
        return;
    FUZZ_CHECK(IsWord(core) || IsNumberLike(core));
    if (IsNumberLike(core))
        FUZZ_CHECK(*flag == HasNonZeroDigit(core));
    else
        FUZZ_CHECK(*flag == (core.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ForEachReading(data, size, Check);
    return 0;
}
