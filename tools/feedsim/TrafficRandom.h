#pragma once

#include <QtGlobal>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

// The simulator's deterministic randomness: hashes of the seed and a cell,
// slot or index, the random stream seeded from them, and the one-to-one
// mixing that turns packed numbers into addresses and zone-feed keys (and
// keys back into numbers).
namespace SimTraffic {

inline constexpr quint64 mix64(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

inline quint64 hashOf(std::initializer_list<quint64> values)
{
    quint64 h = 0x243F6A8885A308D3ull;
    for (quint64 v : values)
        h = mix64(h ^ v);
    return h;
}

inline quint64 hashText(std::string_view text)
{
    quint64 h = 1469598103934665603ull;
    for (char c : text)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

class Rng
{
public:
    explicit Rng(quint64 seed) : m_state(seed) {}
    quint64 next() { return mix64(m_state += 0x9E3779B97F4A7C15ull); }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double range(double low, double high) { return low + (high - low) * uniform(); }
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<quint64>(n)); }
    bool chance(double p) { return uniform() < p; }
    template<typename T, size_t N> const T &pick(const std::array<T, N> &items)
    {
        return items[static_cast<size_t>(below(N))];
    }

private:
    quint64 m_state;
};

// Bijective address and key mixing.

inline constexpr quint32 inverseOdd(quint32 a)
{
    quint32 x = a; // Newton iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i)
        x *= 2u - a * x;
    return x;
}

inline constexpr quint32 keyMul1 = 0x9E3779B1u;
inline constexpr quint32 keyMul2 = 0x85EBCA6Bu;

inline quint32 mixKey(quint32 v, quint32 salt)
{
    v ^= salt;
    v *= keyMul1;
    v ^= v >> 16;
    v *= keyMul2;
    v ^= v >> 16;
    return v;
}

inline quint32 unmixKey(quint32 v, quint32 salt)
{
    v ^= v >> 16;
    v *= inverseOdd(keyMul2);
    v ^= v >> 16;
    v *= inverseOdd(keyMul1);
    return v ^ salt;
}

inline quint32 mixAddress(quint32 v, quint32 salt)
{
    constexpr quint32 mask = 0xFFFFFFu;
    v = (v ^ salt) & mask;
    v = (v * 0x2C1B3Du) & mask; // odd multipliers and right shifts of at least half
    v ^= v >> 12;               // the width keep the map one-to-one on 24 bits
    v = (v * 0x7FEB35u) & mask;
    v ^= v >> 12;
    return v;
}

inline std::string hexText(quint32 value, int digits)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<size_t>(i)] = hex[value & 0xF];
        value >>= 4;
    }
    return text;
}

} // namespace SimTraffic
