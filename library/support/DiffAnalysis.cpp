#include "DiffAnalysis.h"

#include <cstdint>

#include "DiffSequence.h"
#include "Sequencer.h"
#include "Tunables.h"

int DiffAnalysis::CapFor(int countA, int countB, int flag)
{
    int n = int((int64_t(countA) + countB) / 2);
    int limit = Tunables::Get(T_DIFF_SLIMIT1);
    if (flag == 0 && n < Tunables::Get(T_DIFF_STHRESH)) limit = Tunables::Get(T_DIFF_SLIMIT2);
    int c = limit / (n ? n : 1);
    if (c > n) c = n;
    return c < 42 ? 42 : c;
}

namespace
{
// A token's partner on the other side: several tokens there, or none.
constexpr int kMany = -1, kNone = -2;

// Whether a token with this partner may agree with one of tokens lo to
// hi - 1 of the other side.
bool MayAgree(int partner, int lo, int hi)
{
    return partner == kMany || (partner >= lo && partner < hi);
}

// The partners of both sides from one open table of B's hashes, probed
// linearly: per hash the one token of B that has it and the one of A
// (or kMany, kNone). Hash 0 has a slot of its own past the others, as a
// slot without a token of B is free. partners[i]: the token of the other
// side that alone has the hash of token i, or kMany, or kNone;
// loners[i]: tokens before i with kNone.
void FindPartners(const std::vector<uint32_t>& hashA, const std::vector<uint32_t>& hashB,
                  std::vector<int>& partnersA, std::vector<int>& partnersB,
                  std::vector<int>& lonersA, std::vector<int>& lonersB)
{
    struct Slot
    {
        uint32_t hash;
        int b, a;
    };
    int bits = 4;
    while (bits < 31 && (size_t(1) << bits) < hashB.size() * 2)
        ++bits;
    const int shift = 32 - bits;
    const size_t mask = (size_t(1) << bits) - 1, zeroSlot = mask + 1;
    std::vector<Slot> slots(zeroSlot + 1, Slot{0, kNone, kNone});
    // Multiplying by an odd number spreads near hashes apart.
    auto find = [&](uint32_t h)
    {
        if (!h) return zeroSlot;
        size_t i = (h * 0x9E3779B1u) >> shift;
        while (slots[i].b != kNone && slots[i].hash != h)
            i = (i + 1) & mask;
        return i;
    };
    // B's tokens keep their slot until A's are in.
    partnersB.resize(hashB.size());
    for (size_t j = 0; j < hashB.size(); ++j)
    {
        size_t i = find(hashB[j]);
        slots[i].hash = hashB[j];
        slots[i].b = slots[i].b == kNone ? int(j) : kMany;
        partnersB[j] = int(i);
    }
    partnersA.resize(hashA.size());
    lonersA.resize(hashA.size() + 1);
    lonersA[0] = 0;
    for (size_t t = 0; t < hashA.size(); ++t)
    {
        Slot& slot = slots[find(hashA[t])];
        partnersA[t] = slot.b;
        if (slot.b != kNone) slot.a = slot.a == kNone ? int(t) : kMany;
        lonersA[t + 1] = lonersA[t] + (slot.b == kNone);
    }
    lonersB.resize(hashB.size() + 1);
    lonersB[0] = 0;
    for (size_t j = 0; j < hashB.size(); ++j)
    {
        partnersB[j] = slots[size_t(partnersB[j])].a;
        lonersB[j + 1] = lonersB[j] + (partnersB[j] == kNone);
    }
}
} // namespace

DiffAnalysis::DiffAnalysis(DiffSequence* a, DiffSequence* b, int flag, bool shortcuts)
    : cap(CapFor(a->Count(), b->Count(), flag)), shortcuts(shortcuts), A(a), B(b)
{
    hashA.resize(size_t(A->Count()));
    for (int i = 0; i < A->Count(); ++i)
        hashA[size_t(i)] = A->Hash(i);
    hashB.resize(size_t(B->Count()));
    for (int i = 0; i < B->Count(); ++i)
        hashB[size_t(i)] = B->Hash(i);
    if (shortcuts && A->Count() && B->Count())
    {
        FindPartners(hashA, hashB, partnersA, partnersB, lonersA, lonersB);
    }
    int size = 2 * cap + 3;
    forward = new int[size];
    backward = new int[size];
    forwardCentre = backwardCentre = cap + 1;
    if (A->Count() && B->Count()) CompareRange(0, 0, A->Count(), B->Count());
    delete[] forward;
    delete[] backward;
    forward = backward = nullptr;
    std::vector<uint32_t>().swap(hashA);
    std::vector<uint32_t>().swap(hashB);
    std::vector<int>().swap(lonersA);
    std::vector<int>().swap(lonersB);
    std::vector<int>().swap(partnersA);
    std::vector<int>().swap(partnersB);
    AddSentinels();
    ExtendRuns();
}

DiffAnalysis::~DiffAnalysis()
{
    while (first)
    {
        DiffRun* r = first;
        first = r->next;
        delete r;
    }
    delete[] forward;
    delete[] backward;
}

DiffAnalysis::Held DiffAnalysis::HeldAnywhere(int x0, int y0, int x1, int y1) const
{
    if (lonersA.empty()) return {x1 - x0, y1 - y0};
    return {(x1 - x0) - (lonersA[size_t(x1)] - lonersA[size_t(x0)]),
            (y1 - y0) - (lonersB[size_t(y1)] - lonersB[size_t(y0)])};
}

DiffAnalysis::Held DiffAnalysis::HeldWithin(int x0, int y0, int x1, int y1) const
{
    Held held{0, 0};
    for (int x = x0; x < x1; ++x)
        held.a += MayAgree(partnersA[size_t(x)], y0, y1);
    for (int y = y0; y < y1; ++y)
        held.b += MayAgree(partnersB[size_t(y)], x0, x1);
    return held;
}

int64_t DiffAnalysis::LeastDistance(int x0, int y0, int x1, int y1, Held held) const
{
    if (lonersA.empty()) return 0;
    // No more tokens can agree than either side holds of the other's.
    int64_t n = x1 - x0, m = y1 - y0;
    return n + m - 2 * int64_t(held.a < held.b ? held.a : held.b);
}

void DiffAnalysis::SlideForward(int& x, int& y, int x1, int y1) const
{
    const uint32_t* ta = hashA.data();
    const uint32_t* tb = hashB.data();
    while (x < x1 && y < y1 && ta[x] == tb[y])
    {
        ++x;
        ++y;
    }
}

void DiffAnalysis::SlideBackward(int& x, int& y, int x0, int y0) const
{
    const uint32_t* ta = hashA.data();
    const uint32_t* tb = hashB.data();
    while (x > x0 && y > y0 && ta[x - 1] == tb[y - 1])
    {
        --x;
        --y;
    }
}

int DiffAnalysis::Same(int x, int y) const
{
    return A->Hash(x) == B->Hash(y) && A->Reader()->Equal(x, B, y);
}

DiffAnalysis::Snake DiffAnalysis::MiddleSnake(int x0, int y0, int x1, int y1, int64_t least)
{
    int x = x0, y = y0;
    SlideForward(x, y, x1, y1);
    if (x != x0) return {x0, y0, x, y};
    x = x1;
    y = y1;
    SlideBackward(x, y, x0, y0);
    if (x != x1) return {x, y, x1, y1};
    // The search meets at round ceil(distance / 2): past the cap it
    // would end at the midpoint below anyway.
    if (least > 2 * int64_t(cap)) return Midpoint(x0, y0, x1, y1);

    int* V = forward + forwardCentre;
    int* U = backward + backwardCentre;
    V[0] = x0;
    U[0] = x1;
    const int N = x1 - x0, M = y1 - y0, delta = N - M;
    const bool odd = delta & 1;
    for (int D = 1; D <= cap; ++D)
    {
        const int kmin = D <= M ? -D : D - 2 * M;
        const int kmax = D <= N ? D : 2 * N - D;
        // The backward range of the round before, for the odd check.
        const int Dp = D - 1;
        const int bmin = Dp <= N ? -Dp : Dp - 2 * N;
        const int bmax = Dp <= M ? Dp : 2 * M - Dp;
        for (int k = kmin; k <= kmax; k += 2)
        {
            x = (k == kmin || (k != kmax && V[k + 1] > V[k - 1])) ? V[k + 1] : V[k - 1] + 1;
            y = y0 + (x - x0) - k;
            int sx = x, sy = y;
            SlideForward(x, y, x1, y1);
            if (odd && k - delta >= bmin && k - delta <= bmax && x >= U[k - delta])
                return {sx, sy, x, y};
            V[k] = x;
        }
        for (int k = -kmax; k <= -kmin; k += 2)
        {
            x = (k == -kmin || (k != -kmax && U[k - 1] < U[k + 1])) ? U[k - 1] : U[k + 1] - 1;
            y = y1 + (x - x1) - k;
            int sx = x, sy = y;
            SlideBackward(x, y, x0, y0);
            if (!odd && delta + k >= kmin && delta + k <= kmax && x <= V[delta + k])
                return {x, y, sx, sy};
            U[k] = x;
        }
    }

    return Midpoint(x0, y0, x1, y1);
}

DiffAnalysis::Snake DiffAnalysis::Midpoint(int x0, int y0, int x1, int y1) const
{
    // Too costly: split at the midpoint, keeping what agrees around it.
    int xs = x0 + (x1 - x0) / 2, ys = y0 + (y1 - y0) / 2;
    int xe = xs, ye = ys;
    SlideBackward(xs, ys, x0, y0);
    SlideForward(xe, ye, x1, y1);
    return {xs, ys, xe, ye};
}

void DiffAnalysis::CompareRange(int x0, int y0, int x1, int y1)
{
    // The part after each snake is taken in this loop, the part before
    // it by recursion: the depth stays logarithmic.
    for (;;)
    {
        Held held = HeldAnywhere(x0, y0, x1, y1);
        if (Barren(held) || OnePairing(x0, y0, x1, y1, held, false)) return;
        int64_t least = LeastDistance(x0, y0, x1, y1, held);
        // A range cut out of a larger one by a midpoint split holds
        // tokens whose partner lies outside it: counted within the range
        // they often leave one pairing, or show the distance too large.
        // The count costs a step per token, as the slides of a search
        // that meets do at least. Not where the range starts or ends
        // with a slide: the search takes that alone and comes back with
        // the rest.
        if (!lonersA.empty() && least <= 2 * int64_t(cap) &&
            hashA[size_t(x0)] != hashB[size_t(y0)] &&
            hashA[size_t(x1) - 1] != hashB[size_t(y1) - 1])
        {
            held = HeldWithin(x0, y0, x1, y1);
            if (Barren(held) || OnePairing(x0, y0, x1, y1, held, true)) return;
            least = LeastDistance(x0, y0, x1, y1, held);
        }
        Snake s = MiddleSnake(x0, y0, x1, y1, least);
        if (x0 < s.xs && y0 < s.ys) CompareRange(x0, y0, s.xs, s.ys);
        Confirm(s.xs, s.ys, s.xe);
        x0 = s.xe;
        y0 = s.ye;
        if (x0 >= x1 || y0 >= y1) return;
    }
}

void DiffAnalysis::Confirm(int xs, int ys, int xe)
{
    // Equal hashes are confirmed on the text; a pair that differs after
    // all becomes a change of one token on each side.
    for (int x = xs, y = ys; x < xe;)
    {
        int sx = x, sy = y;
        // Without shortcuts token by token, as the base compares.
        Sequencer* reader = A->Reader();
        int agree = shortcuts ? reader->EqualRun(x, B, y, xe - x)
                              : reader->Sequencer::EqualRun(x, B, y, xe - x);
        x += agree;
        y += agree;
        if (x > sx) Append(sx, x, sy);
        if (x < xe)
        {
            ++x;
            ++y;
        }
    }
}

bool DiffAnalysis::OnePairing(int x0, int y0, int x1, int y1, Held held, bool within)
{
    // The search would meet within the cap only if the least distance
    // allows; it is the distance itself when the check below holds.
    int64_t least = LeastDistance(x0, y0, x1, y1, held);
    if (lonersA.empty() || least > 2 * int64_t(cap)) return false;
    auto lonerA = [&](int x)
    {
        return within ? !MayAgree(partnersA[size_t(x)], y0, y1)
                      : lonersA[size_t(x) + 1] != lonersA[size_t(x)];
    };
    auto lonerB = [&](int y)
    {
        return within ? !MayAgree(partnersB[size_t(y)], x0, x1)
                      : lonersB[size_t(y) + 1] != lonersB[size_t(y)];
    };
    const int heldA = held.a, heldB = held.b;
    // The side with fewer tokens the other may hold must fit into the
    // other side whole, and in one way only (its leftmost and rightmost
    // fits agree): that fit is then the one longest common subsequence,
    // which the search would find.
    const bool fromA = heldA <= heldB;
    const uint32_t* ha = fromA ? hashA.data() : hashB.data();
    const uint32_t* hb = fromA ? hashB.data() : hashA.data();
    const int a0 = fromA ? x0 : y0, a1 = fromA ? x1 : y1;
    const int b0 = fromA ? y0 : x0, b1 = fromA ? y1 : x1;
    auto loner = [&](int i) { return fromA ? lonerA(i) : lonerB(i); };
    fit.clear();
    for (int i = a0, j = b0; i < a1; ++i)
    {
        if (loner(i)) continue;
        while (j < b1 && hb[j] != ha[i])
            ++j;
        if (j == b1) return false;
        fit.push_back(j++);
    }
    size_t k = fit.size();
    for (int i = a1 - 1, j = b1 - 1; i >= a0; --i)
    {
        if (loner(i)) continue;
        while (j >= b0 && hb[j] != ha[i])
            --j;
        if (j < b0 || fit[--k] != j--) return false;
    }
    // The pairs, a stretch on one diagonal at a time.
    k = 0;
    for (int i = a0; i < a1;)
    {
        if (loner(i))
        {
            ++i;
            continue;
        }
        int is = i, js = fit[k];
        do
        {
            ++i;
            ++k;
        } while (i < a1 && !loner(i) && fit[k] == fit[k - 1] + 1);
        if (fromA)
            Confirm(is, js, i);
        else
            Confirm(js, is, js + (i - is));
    }
    return true;
}

void DiffAnalysis::Append(int startA, int endA, int startB)
{
    DiffRun* r = new DiffRun{nullptr, startA, endA, startB, startB + (endA - startA)};
    if (last)
        last->next = r;
    else
        first = r;
    last = r;
}

void DiffAnalysis::AddSentinels()
{
    if (!first || first->startA != 0 || first->startB != 0)
    {
        DiffRun* r = new DiffRun{first, 0, 0, 0, 0};
        if (!first) last = r;
        first = r;
    }
    if (last->endA != A->Count() || last->endB != B->Count())
        Append(A->Count(), A->Count(), B->Count());
}

void DiffAnalysis::ExtendRuns()
{
    const int countA = A->Count(), countB = B->Count();
    for (DiffRun* r = first; r->next; r = r->next)
    {
        while (r->endA < countA && r->endB < countB && Same(r->endA, r->endB))
        {
            ++r->endA;
            ++r->endB;
            DiffRun* n = r->next;
            if (r->endA > n->startA || r->endB > n->startB)
            {
                ++n->startA;
                ++n->startB;
                if (n->startA >= n->endA && n != last)
                {
                    r->next = n->next;
                    delete n;
                }
            }
        }
    }
}
