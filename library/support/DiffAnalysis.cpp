#include "DiffAnalysis.h"

#include "DiffSequence.h"
#include "Sequencer.h"
#include "Tunables.h"

int DiffAnalysis::CapFor(int countA, int countB, int flag)
{
    int n = int((int64_t(countA) + countB) / 2);
    int limit = Tunables::Get(T_DIFF_SLIMIT1);
    if (flag == 0 && n < Tunables::Get(T_DIFF_STHRESH))
        limit = Tunables::Get(T_DIFF_SLIMIT2);
    int c = limit / (n ? n : 1);
    if (c > n)
        c = n;
    return c < 42 ? 42 : c;
}

DiffAnalysis::DiffAnalysis(DiffSequence* a, DiffSequence* b, int flag)
    : cap(CapFor(a->Count(), b->Count(), flag)), A(a), B(b)
{
    int size = 2 * cap + 3;
    forward = new int[size];
    backward = new int[size];
    forwardCentre = backwardCentre = cap + 1;
    if (A->Count() && B->Count())
        CompareRange(0, 0, A->Count(), B->Count());
    delete[] forward;
    delete[] backward;
    forward = backward = nullptr;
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

void DiffAnalysis::SlideForward(int& x, int& y, int x1, int y1) const
{
    const DiffToken* ta = A->Tokens();
    const DiffToken* tb = B->Tokens();
    while (x < x1 && y < y1 && ta[x].hash == tb[y].hash)
    {
        ++x;
        ++y;
    }
}

void DiffAnalysis::SlideBackward(int& x, int& y, int x0, int y0) const
{
    const DiffToken* ta = A->Tokens();
    const DiffToken* tb = B->Tokens();
    while (x > x0 && y > y0 && ta[x - 1].hash == tb[y - 1].hash)
    {
        --x;
        --y;
    }
}

int DiffAnalysis::Same(int x, int y) const
{
    return A->Hash(x) == B->Hash(y) && A->Reader()->Equal(x, B, y);
}

DiffAnalysis::Snake DiffAnalysis::MiddleSnake(int x0, int y0, int x1, int y1)
{
    int x = x0, y = y0;
    SlideForward(x, y, x1, y1);
    if (x != x0)
        return {x0, y0, x, y};
    x = x1;
    y = y1;
    SlideBackward(x, y, x0, y0);
    if (x != x1)
        return {x, y, x1, y1};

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

    // Too costly: split at the midpoint, keeping what agrees around it.
    int xs = x0 + N / 2, ys = y0 + M / 2;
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
        Snake s = MiddleSnake(x0, y0, x1, y1);
        if (x0 < s.xs && y0 < s.ys)
            CompareRange(x0, y0, s.xs, s.ys);
        // Equal hashes are confirmed on the text; a pair that differs
        // after all becomes a change of one token on each side.
        for (int x = s.xs, y = s.ys; x < s.xe;)
        {
            int sx = x, sy = y;
            while (x < s.xe && A->Reader()->Equal(x, B, y))
            {
                ++x;
                ++y;
            }
            if (x > sx)
                Append(sx, x, sy);
            if (x < s.xe)
            {
                ++x;
                ++y;
            }
        }
        x0 = s.xe;
        y0 = s.ye;
        if (x0 >= x1 || y0 >= y1)
            return;
    }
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
        if (!first)
            last = r;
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
