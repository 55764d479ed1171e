// An integer point in pixels, copied by value.
#pragma once

#include <cstdint>

class QV_Point {
public:
    QV_Point() : x(0), y(0) {}
    QV_Point(int32_t px, int32_t py) : x(px), y(py) {}

    void Set(int32_t px, int32_t py) { x = px; y = py; }
    void Set(const QV_Point& other) { x = other.x; y = other.y; }

    // Sums wrap instead of overflowing, as scripts can pass any value.
    QV_Point operator+(const QV_Point& other) const { return QV_Point(Wrap(int64_t(x) + other.x), Wrap(int64_t(y) + other.y)); }
    QV_Point operator-(const QV_Point& other) const { return QV_Point(Wrap(int64_t(x) - other.x), Wrap(int64_t(y) - other.y)); }

    bool operator==(const QV_Point& other) const { return x == other.x && y == other.y; }
    bool operator!=(const QV_Point& other) const { return !(*this == other); }

    int32_t x;
    int32_t y;

private:
    static int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
};
