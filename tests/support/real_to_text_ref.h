// The reference of real_to_text, shared by its tests and its fuzz target. The 18 digits
// come from MPFR (exact 64-bit operand, round to nearest even); the rest scales the image
// as an integer, in strings: round(image * 10^decimals) half up, point put in last.
#pragma once

#include "tests/support/mpfr_ref.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/system/fp_traps.h"
#include "plot/types.h"
#include "tests/support/ext_math.h"

struct Reference {
    mpfr_t x;
    Reference() { mpfr_init2(x, 64); }
    ~Reference() { mpfr_clear(x); }

    std::string text(Extended v, int width, int decimals, int max_len)
    {
        const FpTrapsMasked masked;  // MPFR's own long double arithmetic may overflow
        const bool negative = ext_signbit(v);
        std::string s;
        if (ext_isinf(v) || ext_isnan(v)) {
            s = std::string(negative ? "-" : " ") + (ext_isinf(v) ? "INF" : "NAN");
        } else {
            std::string digits(18, '0');
            long exp = 1;  // image = 0.digits * 10^exp
            if (v != 0.0_ext) {
                ref_set(x, ext_abs(v));  // exact: 64 bits hold every 80-bit value
                char buf[32];
                mpfr_exp_t e;
                mpfr_get_str(buf, &e, 10, 18, x, MPFR_RNDN);
                digits = buf;
                exp = e;
            }
            if (exp - 1 >= 36) {
                char tail[32];
                std::snprintf(tail, sizeof tail, "E+%04ld", exp - 1);
                s = std::string(negative ? "-" : " ") + digits[0] + "." + digits.substr(1) + tail;
            } else {
                s = fixed(digits, exp, std::clamp(decimals, 0, 18));
                if (negative) s.insert(s.begin(), '-');
            }
        }
        if (max_len <= 0) return "";
        if (int(s.size()) > max_len) s.resize(size_t(max_len));
        const int field = std::min(std::min(width, max_len), 255);
        if (int(s.size()) < field) s.insert(0, size_t(field) - s.size(), ' ');
        return s;
    }

    static std::string fixed(const std::string& digits, long exp, int decimals)
    {
        // image * 10^decimals = digits * 10^k
        const long k = exp - 18 + decimals;
        std::string n;
        if (k >= 0) {
            n = digits + std::string(size_t(k), '0');
        } else if (-k <= 18) {
            n = digits.substr(0, size_t(18 + k));
            if (digits[size_t(18 + k)] >= '5') {
                size_t i = n.size();
                while (i > 0 && n[i - 1] == '9') n[--i] = '0';
                if (i == 0)
                    n.insert(0, "1");
                else
                    ++n[i - 1];
            }
        }
        n.erase(0, std::min(n.find_first_not_of('0'), n.size()));
        if (int(n.size()) < decimals + 1) n.insert(0, size_t(decimals + 1) - n.size(), '0');
        if (decimals > 0) n.insert(n.size() - size_t(decimals), ".");
        return n;
    }
};
