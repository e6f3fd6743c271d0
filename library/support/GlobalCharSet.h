// GlobalCharSet: the library's character set for local text and file
// names (a CharSetApi id; 0 is none, text is bytes). Written when a
// connection sets its translation and read by every thread that walks
// local text, hence atomic.
#pragma once

class GlobalCharSet
{
public:
    static int Get();
    static void Set(int charSet);
};
