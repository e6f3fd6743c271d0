// CQxDropPathText: the text an edit box holds after depot paths were
// dropped on it, by the kind of form the box belongs to.
//   kind 0 (a plain field): the first path replaces the text;
//   client form (4): one view line per path, the depot path and the
//     client path both in double quotes; the client path is
//     "//<client>" and the path without its depot name, or with it when
//     useDepotInClientView is set;
//   label (7) and user (9) forms: one line per path, quoted when it has
//     a blank;
//   any other kind: the text stays.
// Lines follow the text's own lines after one blank line the first
// time (a text that already holds a blank line only gets a new line).
#pragma once

#include <string>
#include <vector>

class CQxDropPathText
{
public:
    static constexpr int kPlain = 0;
    static constexpr int kBranch = 2;
    static constexpr int kChange = 3;
    static constexpr int kClient = 4;
    static constexpr int kJob = 6;
    static constexpr int kLabel = 7;
    static constexpr int kUser = 9;

    // The text of an empty folder that the depot tree hands over: the
    // folder path, a blank, this marker.
    static const std::wstring kEmptyFolderMarker;

    // False when the kind takes no drops or there is no path; text is
    // then left as it was.
    static bool Apply(std::wstring& text, int kind, const std::vector<std::wstring>& paths,
                      const std::wstring& client, bool useDepotInClientView);
    // The client-view line of one depot path.
    static std::wstring ClientViewLine(const std::wstring& path, const std::wstring& client,
                                       bool useDepotInClientView);
};
