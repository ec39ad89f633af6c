#pragma once

#include <cstddef>
#include <vector>

/**
 * Where the smallest and largest value of any run of a growing sequence
 * lie, found from a few aligned blocks of 64 and 4096 values instead of
 * every value: what a chart needs to draw a million points as one minimum
 * and maximum per pixel column. The values stay with their owner;
 * @p Keys gives, for an index, the key it takes part in the minimum with
 * (minKey()) and in the maximum with (maxKey()), so a value that must not
 * count (an overload) can be given keys that never win.
 *
 * Costs two indices per 64 values.
 */
template <class Keys> class BlockExtremes {
public:
    struct Extremes {
        size_t minIndex;
        size_t maxIndex;
    };

    static constexpr size_t smallBlock = 64;
    static constexpr size_t largeBlock = 4096;

    explicit BlockExtremes(Keys keys = {})
        : keys_(keys)
    {
    }

    void clear()
    {
        small_.clear();
        large_.clear();
    }

    /** Value @p index was added at the end of the sequence. */
    void add(size_t index)
    {
        summarize(small_, smallBlock, index);
        summarize(large_, largeBlock, index);
    }

    /** Extremes of the values [@p begin, @p end); @p begin < @p end. */
    Extremes in(size_t begin, size_t end) const
    {
        Extremes e { begin, begin };
        size_t i = begin;
        while (i < end) {
            if (i % largeBlock == 0 && i + largeBlock <= end) {
                take(e, large_[i / largeBlock]);
                i += largeBlock;
            } else if (i % smallBlock == 0 && i + smallBlock <= end) {
                take(e, small_[i / smallBlock]);
                i += smallBlock;
            } else {
                take(e, { i, i });
                ++i;
            }
        }
        return e;
    }

    /** Bytes held for the blocks. */
    size_t memoryBytes() const { return (small_.capacity() + large_.capacity()) * sizeof(Extremes); }

    const Keys& keys() const { return keys_; }
    Keys& keys() { return keys_; }

private:
    void take(Extremes& e, const Extremes& part) const
    {
        if (keys_.minKey(part.minIndex) < keys_.minKey(e.minIndex))
            e.minIndex = part.minIndex;
        if (keys_.maxKey(part.maxIndex) > keys_.maxKey(e.maxIndex))
            e.maxIndex = part.maxIndex;
    }

    void summarize(std::vector<Extremes>& level, size_t blockSize, size_t index)
    {
        const size_t block = index / blockSize;
        if (block == level.size()) {
            level.push_back({ index, index });
            return;
        }
        take(level[block], { index, index });
    }

    Keys keys_;
    std::vector<Extremes> small_;
    std::vector<Extremes> large_;
};
