#pragma once

#include "preview/texturereader.h"

#include <atomic>

namespace quarn {

// The rows of a picture, read until `stop` is set, by another thread or a
// signal handler: the next row then throws Stopped, so that whatever was
// being written from them is dropped unfinished.
class StoppableRows : public PictureRows {
public:
    struct Stopped {};

    StoppableRows(PictureRows &rows, const std::atomic<bool> &stop)
        : m_rows(rows)
        , m_stop(stop)
    {
    }
    int width() const override { return m_rows.width(); }
    int height() const override { return m_rows.height(); }
    void readRow(std::uint8_t *rgb) override
    {
        checkStop();
        m_rows.readRow(rgb);
    }
    const Palette *palette() const override { return m_rows.palette(); }
    void readIndexRow(std::uint8_t *indices) override
    {
        checkStop();
        m_rows.readIndexRow(indices);
    }

private:
    void checkStop() const
    {
        if (m_stop.load(std::memory_order_relaxed))
            throw Stopped();
    }

    PictureRows &m_rows;
    const std::atomic<bool> &m_stop;
};

} // namespace quarn
