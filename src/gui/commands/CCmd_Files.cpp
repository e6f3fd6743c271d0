/*
 * Runs the server's files command on one spec and brings tagged and untagged output to the same
 * text line, so readers of the list need not know which form the server used.
 */
#include "CCmd_Files.h"

#include "QxMessages.h"
#include "QxRecordText.h"

CCmd_Files::CCmd_Files(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Files";
    m_ReplyMsg = WM_FILES_DONE;
}

bool CCmd_Files::Run(const std::wstring& spec)
{
    // Emptied so that a second run does not add to the first one's lines.
    m_FileList.clear();
    ClearArgs(0);
    AddArg(L"files");
    AddArg(spec);
    return CQxCommand::Run();
}

void CCmd_Files::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    m_FileList.push_front(match);
}

void CCmd_Files::OnOutputTagged(StrDict* record)
{
    // The same line as the untagged output.
    m_FileList.push_front(TaggedText(record, "depotFile") + L"#" + TaggedText(record, "rev") +
                          L" - " + TaggedText(record, "action") + L" change " +
                          TaggedText(record, "change") + L" (" + TaggedText(record, "type") + L")");
}
