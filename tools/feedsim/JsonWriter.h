#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

// A small append-only JSON writer into one std::string: no DOM, no
// allocation per value, numbers through std::to_chars so the decimal
// separator is always a point. The caller keeps the structure well formed;
// the writer only places commas.
class JsonWriter
{
public:
    explicit JsonWriter(std::string &out) : m_out(out) {}

    void beginObject()
    {
        separate();
        m_out.push_back('{');
        m_first = true;
    }
    void endObject()
    {
        m_out.push_back('}');
        m_first = false;
    }
    void beginArray()
    {
        separate();
        m_out.push_back('[');
        m_first = true;
    }
    void endArray()
    {
        m_out.push_back(']');
        m_first = false;
    }

    // A member name; the value written next belongs to it.
    void key(std::string_view name)
    {
        separate();
        appendQuoted(name);
        m_out.push_back(':');
        m_first = true; // no comma before the value
    }

    void string(std::string_view text)
    {
        separate();
        appendQuoted(text);
    }
    void null()
    {
        separate();
        m_out.append("null");
    }
    void boolean(bool value)
    {
        separate();
        m_out.append(value ? "true" : "false");
    }

    void integer(long long value)
    {
        separate();
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_out.append(buffer, result.ptr);
    }

    // A number with at most `decimals` digits after the point, trailing zeros
    // dropped (as the real feeds write them). Non-finite values become null.
    void number(double value, int decimals)
    {
        separate();
        if (!std::isfinite(value)) {
            m_out.append("null");
            return;
        }
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                    decimals);
        char *end = result.ptr;
        if (decimals > 0) {
            while (end > buffer && end[-1] == '0')
                --end;
            if (end > buffer && end[-1] == '.')
                --end;
        }
        if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0')
            m_out.push_back('0');
        else
            m_out.append(buffer, end);
    }

    // A number with exactly `decimals` digits after the point.
    void fixed(double value, int decimals)
    {
        separate();
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::fixed, decimals);
        m_out.append(buffer, result.ptr);
    }

    // Pre-formatted JSON (a fragment the caller has built).
    void raw(std::string_view json)
    {
        separate();
        m_out.append(json);
    }

private:
    void separate()
    {
        if (!m_first)
            m_out.push_back(',');
        m_first = false;
    }

    void appendQuoted(std::string_view text)
    {
        m_out.push_back('"');
        const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
            return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
        });
        if (plain) {
            m_out.append(text);
            m_out.push_back('"');
            return;
        }
        for (const char c : text) {
            switch (c) {
            case '"':
                m_out.append("\\\"");
                break;
            case '\\':
                m_out.append("\\\\");
                break;
            case '\n':
                m_out.append("\\n");
                break;
            case '\r':
                m_out.append("\\r");
                break;
            case '\t':
                m_out.append("\\t");
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static constexpr char hex[] = "0123456789abcdef";
                    m_out.append("\\u00");
                    m_out.push_back(hex[(c >> 4) & 0xF]);
                    m_out.push_back(hex[c & 0xF]);
                } else {
                    m_out.push_back(c);
                }
            }
        }
        m_out.push_back('"');
    }

    std::string &m_out;
    bool m_first = true;
};
