#pragma once

#include <juce_core/juce_core.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

/** Looks over a state block in JUCE's binary ValueTree format before JUCE's
    reader is given it, and says whether the reader can take it safely.

    The reader trusts the counts in the block: a count of properties or of
    array items far beyond the bytes that follow makes it loop for billions of
    steps, a count of children or a binary size makes it allocate gigabytes,
    deep nesting exhausts the stack, and one count negates INT_MIN. A handful
    of damaged bytes is enough for each. This check walks the block the way the
    reader does, reading the same bytes in the same order and stopping where it
    stops, but only counts, so it costs one pass over the bytes and nothing
    else; a block it refuses is treated as unreadable.
*/
class StateBlockCheck
{
public:
    /** Trees and arrays nested deeper than this are refused. */
    static constexpr int maximumDepth = 64;

    static bool isSafeToRead (const void* data, size_t size)
    {
        StateBlockCheck check (static_cast<const std::uint8_t*> (data), size);
        return check.readTree (0) != Result::refused;
    }

private:
    enum class Result { read, invalid, refused };

    StateBlockCheck (const std::uint8_t* d, size_t s) : data (d), size (s) {}

    size_t remaining() const    { return size - position; }

    void skip (size_t numBytes) { position += juce::jmin (numBytes, remaining()); }

    std::uint8_t readByte()     { return remaining() > 0 ? data[position++] : 0; }

    // A name runs to its terminating zero, or to the end of the block.
    // Returns false for an empty name. isValid becomes false for a name that
    // JUCE would not write back as the same bytes (bytes that are not UTF-8,
    // or UTF-8 in a longer form than needed): it writes such a name with a
    // wrong length, and every later save of the state would be unreadable.
    bool readName (bool& isValid)
    {
        const auto* start = reinterpret_cast<const char*> (data + position);

        while (remaining() > 0 && data[position] != 0)
            ++position;

        const auto length = (size_t) (reinterpret_cast<const char*> (data + position) - start);
        skip (1);

        // Decoded as the reader does it: from a copy that ends in a zero.
        juce::MemoryOutputStream copy (length + 1);
        copy.write (start, length);
        copy.writeByte (0);
        const auto name = copy.toUTF8();

        isValid = name.getNumBytesAsUTF8() == length && std::memcmp (name.toRawUTF8(), start, length) == 0;
        return length > 0;
    }

    // As InputStream::readCompressedInt(); false for the sizes it cannot
    // read without asserting or overflowing.
    bool readCompressedInt (int& value)
    {
        value = 0;
        const auto sizeByte = readByte();
        const auto numBytes = (size_t) (sizeByte & 0x7f);

        if (numBytes == 0)
            return true;

        if (numBytes > 4)
            return false;

        if (remaining() < numBytes)
        {
            skip (numBytes);
            return true;
        }

        std::uint32_t magnitude = 0;

        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= (std::uint32_t) data[position++] << (8 * i);

        const auto number = (int) magnitude;

        if ((sizeByte & 0x80) != 0 && number == INT_MIN)
            return false;

        value = (sizeByte & 0x80) != 0 ? -number : number;
        return true;
    }

    // As var::readFromStream().
    bool readVar (int depth)
    {
        int numBytes = 0;

        if (! readCompressedInt (numBytes))
            return false;

        if (numBytes <= 0)
            return true;

        switch (readByte())
        {
            case 1:  skip (4); return true;                    // int
            case 6:  skip (8); return true;                    // int64
            case 2:  case 3: return true;                      // bool
            case 4:  skip (8); return true;                    // double
            case 5:  skip ((size_t) numBytes - 1); return true; // string
            case 8:                                            // binary: allocated at its stated size first
                if ((size_t) numBytes - 1 > remaining())
                    return false;

                skip ((size_t) numBytes - 1);
                return true;

            case 7:                                            // array
            {
                int numItems = 0;

                if (! readCompressedInt (numItems) || depth >= maximumDepth)
                    return false;

                // Past the end the reader would go on adding empty items: an
                // array cut short is refused (the state holds no arrays).
                for (int i = 0; i < numItems; ++i)
                    if (remaining() == 0 || ! readVar (depth + 1))
                        return false;

                return true;
            }

            default: skip ((size_t) numBytes - 1); return true;
        }
    }

    // As ValueTree::readFromStream().
    Result readTree (int depth)
    {
        bool isValidName = true;

        if (! readName (isValidName))
            return Result::invalid;

        if (! isValidName)
            return Result::refused;

        if (depth >= maximumDepth)
            return Result::refused;

        int numProperties = 0;

        if (! readCompressedInt (numProperties))
            return Result::refused;

        if (numProperties < 0)
            return Result::read;        // the reader stops here

        // Each property takes at least one byte. Past the end the reader goes
        // on reading empty names, so the count must be in reach of the end.
        if ((size_t) numProperties > remaining())
            return Result::refused;

        for (int i = 0; i < numProperties; ++i)
        {
            // The reader skips an empty name and reads no value after it.
            if (! readName (isValidName))
                continue;

            if (! isValidName || ! readVar (0))
                return Result::refused;
        }

        int numChildren = 0;

        if (! readCompressedInt (numChildren))
            return Result::refused;

        // Space for every child is allocated before any is read; each
        // readable child takes at least one byte.
        if (numChildren > 0 && (size_t) numChildren > remaining())
            return Result::refused;

        for (int i = 0; i < numChildren; ++i)
        {
            const auto child = readTree (depth + 1);

            if (child == Result::refused)
                return Result::refused;

            if (child == Result::invalid)
                break;                  // the reader stops at the first child it cannot read
        }

        return Result::read;
    }

    const std::uint8_t* data;
    size_t size;
    size_t position = 0;
};
