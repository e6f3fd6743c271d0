// FoldCaseUTF8: the simple case folding of a UTF-8 text (Unicode 5.2).
#pragma once

class StrPtr;
class StrBuf;

// Appends the folded form of text to out. Answers 0, or 1 for text that
// is not well-formed UTF-8 (part of the output may already be there);
// callers then fall back to byte-wise lowering.
int FoldCaseUTF8(const StrPtr& text, StrBuf& out);
