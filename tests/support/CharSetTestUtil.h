// Helpers of the character-set tests: one Convert call over a whole
// byte string, and iconv(3) as the oracle.
#pragma once

#include <iconv.h>

#include <memory>
#include <string>

#include "CharSetCvt.h"
#include "CharSetUTF8.h"

struct CvtResult
{
    std::string out;
    int error = 0;
    size_t consumed = 0;
};

// One Convert call of all of in into a target of `room` bytes.
inline CvtResult RunCvt(CharSetCvt& cvt, const std::string& in, size_t room = 0)
{
    std::string buffer(room ? room : in.size() * 4 + 16, '\0');
    const char* s = in.data();
    char* d = buffer.data();
    cvt.Convert(s, in.data() + in.size(), d, buffer.data() + buffer.size());
    CvtResult r;
    r.out.assign(buffer.data(), size_t(d - buffer.data()));
    r.error = cvt.LastError();
    r.consumed = size_t(s - in.data());
    cvt.ClearError();
    return r;
}

inline std::unique_ptr<CharSetCvt> NewCvt(int from, int to)
{
    return std::unique_ptr<CharSetCvt>(CharSetCvt::NewForPair(from, to));
}

inline std::string Utf8Of(unsigned cp)
{
    unsigned char bytes[4];
    int n = CharSetUTF8::EncodeUTF8(cp, bytes, bytes + 4);
    return std::string(reinterpret_cast<char*>(bytes), size_t(n));
}

// The one character of a UTF-8 string, or -1 when it is not exactly one.
inline long OneChar(const std::string& s)
{
    if (s.empty()) return -1;
    unsigned char c = static_cast<unsigned char>(s[0]);
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (n != s.size()) return -1;
    long cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (size_t i = 1; i < n; ++i)
        cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

// iconv(3) over a whole string; false when it refuses any of it.
class Iconv
{
public:
    Iconv(const char* from, const char* to) : cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (Ok()) iconv_close(cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Ok() const { return cd != reinterpret_cast<iconv_t>(-1); }

    bool operator()(const std::string& in, std::string& out)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        out.assign(in.size() * 4 + 16, '\0');
        char* ip = const_cast<char*>(in.data());
        size_t il = in.size();
        char* op = out.data();
        size_t ol = out.size();
        if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il) return false;
        if (iconv(cd, nullptr, nullptr, &op, &ol) == size_t(-1)) return false;
        out.resize(out.size() - ol);
        return true;
    }

private:
    iconv_t cd;
};
