/*
 * Converts text between Windows code pages and UTF-16 through iconv, behind the Win32 shapes of
 * MultiByteToWideChar and WideCharToMultiByte, and keeps the ANSI code page that CP_ACP resolves
 * to. SetAnsiCodePage and SetAnsiCodePageByName change that page, and they accept only pages that
 * have an iconv name; a process reset puts 1252 back. Each conversion resolves the page and opens
 * a Converter for the pair of encodings. It then hands Run a callback that writes a replacement at
 * every sequence iconv rejects, so the whole input is always converted. The result is counted, or
 * copied into the caller's buffer, and a zero buffer length asks for the size only.
 */
#include "CodePage.h"

#include "ProcessState.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string>
#include <strings.h>

namespace {

// GetACP reports this page until SetAnsiCodePage changes it, and ResetAnsiCodePage restores it.
constexpr UINT kDefaultAnsiCodePage = 1252;

// Read afresh by every conversion and by GetACP, so a change applies from the next call onwards;
// nothing in this file guards it with a lock.
UINT s_ansiCodePage = kDefaultAnsiCodePage;

void ResetAnsiCodePage()
{
    s_ansiCodePage = kDefaultAnsiCodePage;
}

// Hands ResetAnsiCodePage to the process-reset hook under a label, so a reset of process state
// also resets the page.
KvProcessReset s_resetCodePage("ANSI code page", &ResetAnsiCodePage);

// iconv's name of a code page, or null for one we do not know.
const char* IconvName(UINT codePage)
{
    // This table is the set of supported pages. SetAnsiCodePage refuses any page missing here, and
    // both conversions return 0 for one. CP_ACP is not listed, so it must go through Resolve
    // before the lookup.
    switch (codePage) {
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    default: return nullptr;
    }
}

// Only CP_ACP is replaced, and every other value passes through as given. By default
// Resolve(CP_ACP) is 1252, while Resolve(932) stays 932 whatever the ANSI page is.
UINT Resolve(UINT codePage)
{
    return codePage == CP_ACP ? s_ansiCodePage : codePage;
}

// Windows decodes the five bytes Windows-1252 leaves undefined to the C1
// controls of the same value, and encodes those back; iconv rejects both.
bool IsCp1252Hole(unsigned value)
{
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

// Owns one iconv descriptor for a fixed pair of encodings. Copying is deleted, so the descriptor
// is closed exactly once. Opening can fail, so callers check Valid before calling Run.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (Valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as (iconv_t)-1, not as null, and the destructor skips the close
    // in that case.
    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of the input. At a sequence iconv cannot convert,
    // `onBad(in, left, out)` appends a replacement to `out` and returns how
    // many input bytes to skip, so the conversion always runs to the end.
    template <typename OnBad>
    std::string Run(const char* input, size_t length, OnBad onBad)
    {
        // The first guess is twice the input plus 16 bytes, and the buffer doubles on E2BIG, so
        // the guess only affects how many passes are made. For example, 10 input bytes start with
        // 36 output bytes.
        std::string out(length * 2 + 16, '\0');
        size_t used = 0;
        // iconv's interface takes a non-const input pointer, but the bytes are only read through
        // it.
        char* in = const_cast<char*>(input);
        size_t inLeft = length;
        // Once the input is consumed, one more call with null input flushes any state the
        // converter holds back. This flag marks that phase.
        bool flushing = false;
        for (;;) {
            char* outPtr = out.data() + used;
            size_t outLeft = out.size() - used;
            const size_t rc = flushing ? iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft)
                                       : iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            // errno is saved at once, before any later call can overwrite it.
            const int error = errno;
            // Recomputed after every call, failed ones included, because iconv advances outPtr
            // past whatever it wrote before it stopped.
            used = static_cast<size_t>(outPtr - out.data());
            // A successful normal pass moves on to the flush, and a successful flush ends the
            // loop.
            if (rc != static_cast<size_t>(-1)) {
                if (flushing)
                    break;
                // Some decoders hold back a character to combine it with the
                // next one; the flush call writes it out.
                flushing = true;
                continue;
            }
            // Out of room: the buffer doubles and iconv resumes where it stopped. in and inLeft
            // already point at the unconverted rest, and outPtr is rebuilt from used at the top of
            // the loop, after the move.
            if (error == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // Any other error during the flush, or with no input left, ends the conversion with
            // what has been written so far.
            if (flushing || inLeft == 0)
                break;
            // Emit whatever the converter holds, then the replacement.
            if (out.size() - used < 64)
                out.resize(out.size() * 2 + 64);
            // The pointers are rebuilt here because the resize just above may have moved the
            // buffer.
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            // The result of this flush is ignored; whatever output it produced is kept.
            iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
            used = static_cast<size_t>(outPtr - out.data());
            std::string replacement;
            // The callback sees the rest of the input and writes its replacement into a separate
            // string, which is copied in below.
            size_t skip = onBad(reinterpret_cast<const unsigned char*>(in), inLeft, replacement);
            // A skip of 0 would loop forever, and one larger than inLeft would run past the input,
            // so both fall back to one byte.
            if (skip == 0 || skip > inLeft)
                skip = 1;
            in += skip;
            inLeft -= skip;
            // The buffer grows before the copy so that the replacement always fits at out.data() +
            // used.
            if (out.size() - used < replacement.size())
                out.resize(out.size() * 2 + replacement.size());
            std::memcpy(out.data() + used, replacement.data(), replacement.size());
            used += replacement.size();
        }
        // Cuts the unused slack, so the string's size is the output length.
        out.resize(used);
        return out;
    }

private:
    iconv_t m_cd;
};

// Writes the low byte first, which is the UTF-16LE layout handed to iconv, whatever the host's
// byte order. For example, 0x20AC appends 0xAC and then 0x20.
void AppendUnit(std::string& out, char16_t unit)
{
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
}

} // namespace

UINT GetACP()
{
    return s_ansiCodePage;
}

BOOL SetAnsiCodePage(UINT codePage)
{
    // CP_ACP itself is refused, so the stored page is always a real one and Resolve never returns
    // CP_ACP.
    if (codePage == CP_ACP || !IconvName(codePage))
        return FALSE;
    s_ansiCodePage = codePage;
    return TRUE;
}

// Accepts "1252", "cp1252" and "windows-1252", with prefixes matched regardless of case. For
// example, "Windows-1251" leaves the digits "1251" and sets page 1251.
BOOL SetAnsiCodePageByName(const char* name)
{
    if (!name)
        return FALSE;
    const char* digits = name;
    if (strncasecmp(digits, "windows-", 8) == 0)
        digits += 8;
    else if (strncasecmp(digits, "cp", 2) == 0)
        digits += 2;
    const size_t count = std::strlen(digits);
    // One to five digits only. This rejects signs, spaces and empty input, and keeps strtoul far
    // from UINT overflow. SetAnsiCodePage then checks the number against the table.
    if (count == 0 || count > 5 || std::strspn(digits, "0123456789") != count)
        return FALSE;
    return SetAnsiCodePage(static_cast<UINT>(std::strtoul(digits, nullptr, 10)));
}

// Returns the number of UTF-16 units, or 0 on any failure; the flags are ignored.
int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, LPCSTR multiByte, int multiByteLength,
                        LPWSTR wide, int wideLength)
{
    const UINT resolved = Resolve(codePage);
    const char* name = IconvName(resolved);
    // A length of zero or below -1 is an error, and a nonzero wideLength needs a buffer to write
    // to.
    if (!name || !multiByte || multiByteLength == 0 || multiByteLength < -1 || wideLength < 0
        || (wideLength > 0 && !wide))
        return 0;
    // -1 means a NUL-terminated string. The terminator is counted, so it is converted and included
    // in the result.
    const size_t length = multiByteLength == -1 ? std::strlen(multiByte) + 1
                                                : static_cast<size_t>(multiByteLength);

    Converter converter("UTF-16LE", name);
    if (!converter.Valid())
        return 0;
    const bool cp1252 = resolved == 1252;
    const std::string units = converter.Run(multiByte, length,
        [cp1252](const unsigned char* in, size_t, std::string& out) -> size_t {
            // Every undecodable byte becomes U+FFFD, except under 1252, where the five undefined
            // bytes map to the C1 control of equal value (for example 0x81 gives U+0081). Either
            // way, one byte is skipped.
            AppendUnit(out, cp1252 && IsCp1252Hole(in[0]) ? static_cast<char16_t>(in[0]) : u'\uFFFD');
            return 1;
        });

    // Each unit takes two bytes in the UTF-16LE output.
    const size_t count = units.size() / 2;
    // The count must fit the positive int that is returned.
    if (count > 0x7FFFFFFF)
        return 0;
    // A buffer length of zero asks only for the size needed.
    if (wideLength == 0)
        return static_cast<int>(count);
    // A buffer that is too small gets nothing written and the call returns 0, with no partial
    // result.
    if (count > static_cast<size_t>(wideLength))
        return 0;
    // Rebuilt with the low byte first, matching the UTF-16LE output that AppendUnit also writes.
    for (size_t i = 0; i < count; ++i)
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(units[2 * i])
                                        | (static_cast<unsigned char>(units[2 * i + 1]) << 8));
    return static_cast<int>(count);
}

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, LPCWSTR wide, int wideLength,
                        LPSTR multiByte, int multiByteLength, LPCSTR defaultChar,
                        LPBOOL usedDefaultChar)
{
    // Cleared first, so every early return leaves it FALSE.
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;
    const UINT resolved = Resolve(codePage);
    const char* name = IconvName(resolved);
    if (!name || !wide || wideLength == 0 || wideLength < -1 || multiByteLength < 0
        || (multiByteLength > 0 && !multiByte))
        return 0;
    size_t count = 0;
    // -1 counts up to and including the terminating 0 unit, so the terminator is converted too.
    if (wideLength == -1) {
        while (wide[count] != 0)
            ++count;
        ++count;
    } else {
        count = static_cast<size_t>(wideLength);
    }

    // The input as UTF-16LE bytes, whatever the machine's byte order.
    std::string input;
    input.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
        AppendUnit(input, wide[i]);

    // Only the first two bytes of defaultChar are used, and a null or empty one means "?". For
    // example, "##x" gives the replacement "##".
    std::string replacement = defaultChar && *defaultChar ? std::string(defaultChar, strnlen(defaultChar, 2)) : "?";
    // Set inside the callback and reported only after Run returns.
    BOOL usedDefault = FALSE;
    Converter converter(name, "UTF-16LE");
    if (!converter.Valid())
        return 0;
    const bool cp1252 = resolved == 1252;
    const std::string bytes = converter.Run(input.data(), input.size(),
        [&](const unsigned char* in, size_t left, std::string& out) -> size_t {
            // A single trailing byte cannot form a unit. It is replaced, and the rest of the input
            // is consumed.
            if (left < 2) {
                out += replacement;
                usedDefault = TRUE;
                return left;
            }
            const char16_t unit = static_cast<char16_t>(in[0] | (in[1] << 8));
            // Under 1252, U+0081 and the other holes go back to their single byte, the reverse of
            // the decoding side.
            if (cp1252 && IsCp1252Hole(unit)) {
                out.push_back(static_cast<char>(unit));
                return 2;
            }
            out += replacement;
            usedDefault = TRUE;
            // An unmappable character written as a surrogate pair is one
            // character: skip both halves.
            if (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) {
                const char16_t next = static_cast<char16_t>(in[2] | (in[3] << 8));
                if (next >= 0xDC00 && next <= 0xDFFF)
                    return 4;
            }
            return 2;
        });

    // Reported even when the size checks below go on to fail the call.
    if (usedDefaultChar)
        *usedDefaultChar = usedDefault;
    if (bytes.size() > 0x7FFFFFFF)
        return 0;
    if (multiByteLength == 0)
        return static_cast<int>(bytes.size());
    // As with decoding, a buffer that is too small receives nothing and the call returns 0.
    if (bytes.size() > static_cast<size_t>(multiByteLength))
        return 0;
    std::memcpy(multiByte, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}
