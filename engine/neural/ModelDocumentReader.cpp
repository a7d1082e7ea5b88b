#include "ModelDocumentReader.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace talv::nn
{
namespace
{

// Floating-point from_chars is what makes the quick reading exact and fast;
// where the standard library lacks it, every document goes to the JSON library.
#if defined (__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
constexpr bool canReadNumbers = true;
#else
constexpr bool canReadNumbers = false;
#endif

/** A reader for the plain form of JSON described in the header: every
    function returns false as soon as the text leaves that form.
*/
class PlainJsonReader
{
public:
    PlainJsonReader (const char* text, std::size_t size) noexcept  : p (text), end (text + size) {}

    bool atEnd() noexcept
    {
        skipWhitespace();
        return p == end;
    }

    /** Takes the character c, after any whitespace. */
    bool take (char c) noexcept
    {
        skipWhitespace();

        if (p == end || *p != c)
            return false;

        ++p;
        return true;
    }

    /** A string of printable ASCII without escapes; `text` is its content. */
    bool readString (std::string_view& text) noexcept
    {
        if (! take ('"'))
            return false;

        const auto* start = p;

        for (; p != end && *p != '"'; ++p)
        {
            const auto c = (unsigned char) *p;

            if (c < 0x20 || c > 0x7e || c == '\\')
                return false;
        }

        if (p == end)
            return false;

        text = std::string_view (start, (std::size_t) (p - start));
        ++p;
        return true;
    }

    /** A member's name and the colon after it. */
    bool readName (std::string_view& name) noexcept
    {
        return readString (name) && take (':');
    }

    /** A number, true or false; `text` is its text. */
    bool readScalarText (std::string_view& text) noexcept
    {
        skipWhitespace();
        const auto* start = p;
        double number;

        if (! (takeWord ("true") || takeWord ("false") || readNumber (number)))
            return false;

        text = std::string_view (start, (std::size_t) (p - start));
        return true;
    }

    /** A number, converted to float as the JSON library converts it: a
        number with a fraction or an exponent to the nearest double, then
        float; an integer straight to float (by a double that holds it exactly).
    */
    bool readFloat (float& value) noexcept
    {
        double number;

        if (! readNumber (number))
            return false;

        value = (float) number;
        return true;
    }

    /** A number the JSON library reads to a finite value: a number with a
        fraction or an exponent that is a finite double, or an integer of at
        most 2^53 in size, which a double holds exactly.
    */
    bool readNumber (double& number) noexcept
    {
        skipWhitespace();
        const auto* start = p;
        bool isInteger;

        if (! scanNumber (isInteger))
            return false;

        if (isInteger)
        {
            // Short enough to be sure to fit.
            if (p - start > 18)
                return false;

            std::int64_t integer;
            const auto result = std::from_chars (start, p, integer);

            if (result.ec != std::errc() || result.ptr != p)
                return false;

            // The library keeps integers as integers; beyond 2^53 the double
            // would round once before the float does.
            if (integer > (std::int64_t (1) << 53) || integer < -(std::int64_t (1) << 53))
                return false;

            number = (double) integer;
            return true;
        }

#if defined (__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        const auto result = std::from_chars (start, p, number);
        return result.ec == std::errc() && result.ptr == p;
#else
        return false;
#endif
    }

    /** Any value of the plain form, nested no deeper than maxDepth. */
    bool skipValue (int depth) noexcept
    {
        skipWhitespace();

        if (p == end)
            return false;

        switch (*p)
        {
            case '"':
            {
                std::string_view text;
                return readString (text);
            }

            case '{':   return skipItems ('}', true, depth);
            case '[':   return skipItems (']', false, depth);

            default:
            {
                std::string_view text;
                return takeWord ("null") || readScalarText (text);
            }
        }
    }

    static constexpr int maxDepth = 32;

private:
    /** The members of an object or the elements of an array, after its opening bracket. */
    bool skipItems (char close, bool areMembers, int depth) noexcept
    {
        ++p;

        if (depth >= maxDepth)
            return false;

        if (take (close))
            return true;

        do
        {
            std::string_view name;

            if (! ((! areMembers || readName (name)) && skipValue (depth + 1)))
                return false;
        }
        while (take (','));

        return take (close);
    }

    static bool isDigit (char c) noexcept   { return c >= '0' && c <= '9'; }

    void skipWhitespace() noexcept
    {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }

    bool takeWord (std::string_view word) noexcept
    {
        if ((std::size_t) (end - p) < word.size() || std::string_view (p, word.size()) != word)
            return false;

        p += word.size();
        return true;
    }

    bool takeDigits() noexcept
    {
        const auto* start = p;

        while (p != end && isDigit (*p))
            ++p;

        return p != start;
    }

    /** JSON's number: -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)? */
    bool scanNumber (bool& isInteger) noexcept
    {
        if (p != end && *p == '-')
            ++p;

        if (p == end || ! isDigit (*p))
            return false;

        if (*p == '0')
            ++p;
        else
            takeDigits();

        isInteger = true;

        if (p != end && *p == '.')
        {
            ++p;
            isInteger = false;

            if (! takeDigits())
                return false;
        }

        if (p != end && (*p == 'e' || *p == 'E'))
        {
            ++p;
            isInteger = false;

            if (p != end && (*p == '+' || *p == '-'))
                ++p;

            if (! takeDigits())
                return false;
        }

        return true;
    }

    const char* p;
    const char* const end;
};

/** An array of `count` numbers. */
bool readNumbers (PlainJsonReader& reader, float* values, int count)
{
    if (! reader.take ('['))
        return false;

    for (int i = 0; i < count; ++i)
        if (! ((i == 0 || reader.take (',')) && reader.readFloat (values[i])))
            return false;

    return reader.take (']');
}

/** Rows first to rows - 1 of a matrix, each an array of `columns` numbers,
    `stride` floats apart; a comma before each but the first of the matrix.
*/
bool readRows (PlainJsonReader& reader, float* values, int first, int rows, int columns, int stride)
{
    for (int r = first; r < rows; ++r)
        if (! ((r == 0 || reader.take (',')) && readNumbers (reader, values + r * stride, columns)))
            return false;

    return true;
}

/** An array of `rows` arrays of `columns` numbers, rows `stride` floats apart. */
bool readMatrix (PlainJsonReader& reader, float* values, int rows, int columns, int stride)
{
    return reader.take ('[') && readRows (reader, values, 0, rows, columns, stride) && reader.take (']');
}

/** "rec.weight_ih_l0": 160 rows of as many numbers as the first row holds, 1 to 3. */
bool readInputWeights (PlainJsonReader& reader, TorchWeights& weights, int& numInputs)
{
    auto* values = &weights.inputWeights[0][0];

    if (! (reader.take ('[') && reader.take ('[')))
        return false;

    numInputs = 0;

    do
    {
        if (numInputs == 3 || ! reader.readFloat (values[numInputs++]))
            return false;
    }
    while (reader.take (','));

    return reader.take (']') && readRows (reader, values, 1, lstmGateRows, numInputs, 3) && reader.take (']');
}

bool readModelData (PlainJsonReader& reader, ModelDocumentContents& contents)
{
    if (! reader.take ('{'))
        return false;

    if (reader.take ('}'))
        return true;

    bool seenInputSize = false;

    do
    {
        std::string_view name;

        if (! reader.readName (name))
            return false;

        if (name == "input_size")
        {
            std::string_view text;

            if (seenInputSize || ! reader.readScalarText (text))
                return false;

            contents.inputSize.assign (text.data(), text.size());
            seenInputSize = true;
        }
        else if (! reader.skipValue (2))
        {
            return false;
        }
    }
    while (reader.take (','));

    return reader.take ('}');
}

bool readStateDict (PlainJsonReader& reader, ModelDocumentContents& contents)
{
    if (! reader.take ('{'))
        return false;

    auto& w = contents.weights;
    const std::string_view names[] { "rec.weight_ih_l0", "rec.weight_hh_l0", "rec.bias_ih_l0", "rec.bias_hh_l0", "lin.weight", "lin.bias" };
    bool seen[6] {};

    do
    {
        std::string_view name;

        if (! reader.readName (name))
            return false;

        int member = 0;

        while (member < 6 && names[member] != name)
            ++member;

        if (member == 6)
        {
            if (! reader.skipValue (2))
                return false;

            continue;
        }

        if (seen[member])
            return false;

        seen[member] = true;

        bool isRead = false;

        switch (member)
        {
            case 0:  isRead = readInputWeights (reader, w, contents.numInputs); break;
            case 1:  isRead = readMatrix (reader, &w.recurrentWeights[0][0], lstmGateRows, lstmUnits, lstmUnits); break;
            case 2:  isRead = readNumbers (reader, w.inputBias, lstmGateRows); break;
            case 3:  isRead = readNumbers (reader, w.recurrentBias, lstmGateRows); break;
            case 4:  isRead = readMatrix (reader, w.denseWeights, 1, lstmUnits, lstmUnits); break;
            default: isRead = readNumbers (reader, &w.denseBias, 1); break;
        }

        if (! isRead)
            return false;
    }
    while (reader.take (','));

    for (auto isSeen : seen)
        if (! isSeen)
            return false;

    return reader.take ('}');
}

} // namespace

bool readModelDocument (const char* text, std::size_t size, ModelDocumentContents& contents)
{
    if (! canReadNumbers)
        return false;

    PlainJsonReader reader (text, size);
    bool seenModelData = false, seenStateDict = false;
    contents.inputSize.clear();
    contents.numInputs = 0;

    if (! reader.take ('{'))
        return false;

    do
    {
        std::string_view name;

        if (! reader.readName (name))
            return false;

        if (name == "model_data")
        {
            if (seenModelData || ! readModelData (reader, contents))
                return false;

            seenModelData = true;
        }
        else if (name == "state_dict")
        {
            if (seenStateDict || ! readStateDict (reader, contents))
                return false;

            seenStateDict = true;
        }
        else if (! reader.skipValue (1))
        {
            return false;
        }
    }
    while (reader.take (','));

    return reader.take ('}') && reader.atEnd() && ! contents.inputSize.empty();
}

} // namespace talv::nn
