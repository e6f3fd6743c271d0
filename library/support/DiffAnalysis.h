// DiffAnalysis: the runs in which two token sequences agree, found with
// the O(ND) middle-snake search. The search is bounded by a cost cap
// (tunables diff.slimit1, diff.slimit2, diff.sthresh): a range that
// needs more rounds is split at its midpoint, so inputs with very many
// differences cost time in proportion to their size, not its square.
//
// Shortcuts save work without changing a single run: runs of lines are
// confirmed as one block where the reader allows it; a range whose
// tokens on one side all have hashes that never occur on the other side
// holds no run, and a range whose edit distance certainly exceeds twice
// the cap (the search meets in the middle only at half the distance) is
// split at once instead of after cap fruitless rounds; and when the
// tokens of one side that may agree at all fit into the other side in
// one way only, that fit is the one longest common subsequence, taken
// without a search as long as the search would have found it within
// the cap. The last three rest on counts of the tokens whose hash never
// occurs on the other side, taken once, and within a range on the
// tokens whose hash occurs once on the other side but outside it.
//
// The run list always starts at (0, 0) and ends at the two counts (empty
// runs stand in where needed). Between two consecutive runs r and n lies
// one change: tokens r.endA to n.startA of A became r.endB to n.startB
// of B; either side may be empty.
#pragma once

#include <cstdint>
#include <vector>

class DiffSequence;

struct DiffRun
{
    DiffRun* next;
    // Tokens start to end - 1 of each side; as many on both.
    int startA;
    int endA;
    int startB;
    int endB;
};

class DiffAnalysis
{
public:
    // flag 0 lets smaller inputs use the larger limit diff.slimit2.
    // shortcuts false searches every range in full, for comparing the
    // two ways in tests.
    DiffAnalysis(DiffSequence* a, DiffSequence* b, int flag, bool shortcuts = true);
    DiffAnalysis(const DiffAnalysis&) = delete;
    DiffAnalysis& operator=(const DiffAnalysis&) = delete;
    ~DiffAnalysis();

    DiffRun* FirstRun() const { return first; }
    DiffRun* LastRun() const { return last; }
    int Cap() const { return cap; }

    // max(42, min(limit / n, n)) for n tokens on average per side.
    static int CapFor(int countA, int countB, int flag);

private:
    struct Snake
    {
        int xs, ys, xe, ye;
    };

    // The tokens of each side of a range that may agree with one of the
    // other side: whose hash occurs anywhere there, or within the range.
    struct Held
    {
        int a, b;
    };
    Held HeldAnywhere(int x0, int y0, int x1, int y1) const;
    Held HeldWithin(int x0, int y0, int x1, int y1) const;
    // True when one side holds none: no run can lie in the range.
    bool Barren(Held held) const { return !lonersA.empty() && (!held.a || !held.b); }
    // A lower bound of the range's edit distance (0 without shortcuts).
    int64_t LeastDistance(int x0, int y0, int x1, int y1, Held held) const;
    Snake Midpoint(int x0, int y0, int x1, int y1) const;
    void CompareRange(int x0, int y0, int x1, int y1);
    // The runs of tokens xs to xe - 1 against those from ys whose
    // hashes agree, cut where the text does not.
    void Confirm(int xs, int ys, int xe);
    // When the range's longest common subsequence is certainly one
    // alone and the search would find it within the cap, its runs
    // without a search: true then.
    bool OnePairing(int x0, int y0, int x1, int y1, Held held, bool within);
    // least: a lower bound of the range's distance.
    Snake MiddleSnake(int x0, int y0, int x1, int y1, int64_t least);
    void SlideForward(int& x, int& y, int x1, int y1) const;
    void SlideBackward(int& x, int& y, int x0, int y0) const;
    // 1 when the hashes agree and the reader confirms the tokens.
    int Same(int x, int y) const;
    void Append(int startA, int endA, int startB);
    void AddSentinels();
    void ExtendRuns();

    int cap;
    bool shortcuts;
    DiffSequence* A;
    DiffSequence* B;
    DiffRun* first = nullptr;
    DiffRun* last = nullptr;
    // Diagonals -cap - 1 to cap + 1, indexed from their centres.
    // The hashes of both sides, packed for the search.
    std::vector<uint32_t> hashA, hashB;
    // Tokens before index i whose hash does not occur on the other side;
    // empty without shortcuts.
    std::vector<int> lonersA, lonersB;
    // The one token of the other side with the same hash, -1 when there
    // are several, -2 when none; empty without shortcuts.
    std::vector<int> partnersA, partnersB;
    std::vector<int> fit; // OnePairing's positions on the other side
    int* forward = nullptr;
    int forwardCentre = 0;
    int* backward = nullptr;
    int backwardCentre = 0;
};
