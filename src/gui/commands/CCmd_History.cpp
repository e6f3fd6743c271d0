/*
 * Fetches one file's revisions with filelog and either builds a CHistory or writes the lines to an
 * export file. Run turns the settings, or the caller's overrides, into options. BeforeRun then
 * opens the export file or runs an fstat, and a failure there ends the command before filelog is
 * sent. OnOutputInfo collects a revision and its integration lines until the next revision or file
 * line shows that it is complete; AfterRun adds the last one or closes the export file.
 */
#include "CCmd_History.h"

#include "CCmd_Fstat.h"
#include "CQxAppState.h"
#include "CQxSettings.h"
#include "Error.h"
#include "FileSys.h"
#include "QxAppServices.h"
#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"

CCmd_History::CCmd_History(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"History";
    m_ReplyMsg = WM_HISTORY_DONE;
}

// Defined here because m_pExportFile needs the complete FileSys type for its deletion, and the
// header only declares it.
CCmd_History::~CCmd_History() = default;

bool CCmd_History::Run(const std::wstring& spec)
{
    CQxAppState& app = QxApp();
    CQxSettings& settings = app.m_Settings;
    int level = QxServerLevel();
    m_Spec = spec;
    // Stays 0 when no "-m" is sent, which means the request had no revision limit.
    app.m_HistoryRequestedRevs = 0;
    m_PendingRevision.clear();
    m_Integration.clear();
    m_History.Clear();
    ClearArgs(0);
    AddArg(L"filelog");
    AddArg(level >= kLevelLongDescriptions && settings.m_UseShortRevHistDesc.load() ? L"-L"
                                                                                    : L"-l");
    if (level >= kLevelHistoryIntegrations)
    {
        bool showIntegs = settings.m_EnableRevHistShowIntegs.load() != 0;
        // Without an override the stored setting decides: 1 gives "-i", a higher value "-h", or
        // "-i" on servers below kLevelAllIntegrations. If integrations are hidden, a positive
        // setting is put back to 0. An override of neither 1 nor 2 adds no option.
        if (!m_OptionMode)
        {
            int complete = settings.m_FetchCompleteHist.load();
            if (complete > 0)
            {
                if (!showIntegs)
                    settings.SetFetchCompleteHist(0);
                else
                    AddArg(complete == 1 || level < kLevelAllIntegrations ? L"-i" : L"-h");
            }
        }
        else if (showIntegs && (m_IntegrationMode == 1 || m_IntegrationMode == 2))
            AddArg(m_IntegrationMode == 1 || level < kLevelAllIntegrations ? L"-i" : L"-h");

        // A count set by the caller replaces the settings completely; a count of 0 leaves out "-m"
        // and asks for all revisions.
        if (m_CountMode)
        {
            if (m_Count != 0)
            {
                AddArg(L"-m");
                AddArg(m_Count);
                app.m_HistoryRequestedRevs = m_Count;
            }
        }
        else if (!settings.m_FetchAllHist.load() && settings.m_FetchHistCount.load() > 0)
        {
            // The extra revisions widen this one request: a setting of 50 with 25 extra sends "-m
            // 75". They are zeroed below, so the next run starts from the setting again.
            int count = settings.m_FetchHistCount.load() + app.m_HistoryExtraRevs.load();
            AddArg(L"-m");
            AddArg(count);
            app.m_HistoryRequestedRevs = count;
        }
        if (level >= kLevelHistoryFileTypes) AddArg(L"-t");
    }
    AddArg(spec);
    app.m_HistoryExtraRevs = 0;
    return CQxCommand::Run();
}

bool CCmd_History::OpenExportFile()
{
    std::wstring folder = QxSettings().m_TempFiles.Get();
    // Trailing slashes go so that the folder plus one "/" is the exact prefix tested below; a lone
    // "/" is kept.
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    // The file's name is the spec's text after its last separator of
    // either kind, so no part of a path survives into the name.
    size_t separator = m_Spec.find_last_of(L"/\\");
    std::wstring name =
        QxSafeFileName(separator == std::wstring::npos ? m_Spec : m_Spec.substr(separator + 1));
    CNarrowText narrowFolder = ToServerCharSet(folder);
    std::wstring path;
    bool folderOk = QxPrivateFolder(narrowFolder.Bytes());
    for (int number = 0; folderOk && number < kExportNames; ++number)
    {
        path = folder + L"/FileLog-Rev-" + std::to_wstring(number) + L"-" + name + L".txt";
        CNarrowText narrow = ToServerCharSet(path);
        const std::string& bytes = narrow.Bytes();
        const std::string& base = narrowFolder.Bytes();
        // Tested on the converted bytes, since those are what gets opened: the path must start
        // with the folder and hold no further "/" after it. A name that fails is skipped.
        if (bytes.compare(0, base.size() + 1, base + "/") != 0 ||
            bytes.find('/', base.size() + 1) != std::string::npos)
            continue;
        // FST_M_EXCL makes the open fail on an existing file, so nothing is overwritten and the
        // loop moves on to the next number, from 0 to 99.
        std::unique_ptr<FileSys> file(FileSys::NewForType(FileSysType(FST_TEXT | FST_M_EXCL)));
        file->SetPath(narrow.Ptr());
        file->SetPerm(FPM_RW);
        Error e;
        file->Open(FOM_WRITE, &e);
        if (e.GetSeverity() > E_INFO) continue; // taken: the next number
        file->SetDeleteOnClose();               // until the whole history is in
        m_pExportFile = std::move(file);
        m_ExportFileName = path;
        return true;
    }
    m_ErrorText = L"Error opening temporary file:\n " + path;
    PostStatusMsg(m_ErrorText, kStatusError);
    m_FatalError = true;
    return false;
}

void CCmd_History::BeforeRun(bool* done)
{
    if (m_Export)
    {
        if (!OpenExportFile()) *done = true;
        return;
    }
    CCmd_Fstat fstat(m_pClient);
    fstat.Init(0, false);
    CQxFileStatsList* records = nullptr;
    if (fstat.RunFile(false, m_Spec, true, 0)) records = fstat.GetFileStatsList();
    if (!records || records->empty())
    {
        m_ErrorText = fstat.GetErrorText();
        m_FatalError = true;
        *done = true;
        return;
    }
    // The record is moved out because fstat, whose list holds it, ends with this function.
    m_pFileStats = std::move(records->front());
}

// Adds the held revision with its joined integrations. The lines "#2", "x", "y", "#1" add "#2"
// with "x; y" when "#1" arrives. With nothing held it only clears, so calling it before the first
// revision does no harm.
void CCmd_History::AddPending()
{
    if (!m_PendingRevision.empty())
        m_History.AddRevision(m_FileName, m_FileCounter, m_PendingRevision, m_Integration);
    m_PendingRevision.clear();
    m_Integration.clear();
}

void CCmd_History::OnOutputInfo(char level, const std::wstring& match, const std::wstring&)
{
    if (QuitNow()) return;
    if (m_pExportFile)
    {
        std::wstring line = match;
        // Rebuilds the filelog layout by first character: "/" lines get a newline, "#" lines the
        // "... " prefix, other printable ones "... ... " and a blank line after. Lines starting
        // with a blank or control character are written unchanged.
        if (!line.empty() && line[0] == L'/')
            line += L"\n";
        else if (!line.empty() && line[0] == L'#')
            line = L"... " + line;
        else if (!line.empty() && line[0] > L' ')
            line = L"... ... " + line + L"\n\n";
        CNarrowText narrow = ToServerCharSet(line);
        Error e;
        m_pExportFile->Write(narrow.Bytes().data(), int(narrow.Bytes().size()), &e);
        if (e.GetSeverity() > E_WARN) m_FatalError = true;
        return;
    }
    switch (level)
    {
    case '0':
        // Must come before m_FileName and m_FileCounter change, or the last revision of the
        // previous file would be added under the new one.
        AddPending();
        m_FileName = match;
        ++m_FileCounter;
        break;
    case '1':
        AddPending();
        m_PendingRevision = match;
        break;
    case '2':
        if (!m_Integration.empty()) m_Integration += L"; ";
        m_Integration += match;
        break;
    default:
        break;
    }
}

void CCmd_History::AfterRun()
{
    if (m_pExportFile)
    {
        // The flag has to be cleared before Close, which would otherwise delete the finished
        // export.
        m_pExportFile->ClearDeleteOnClose();
        Error e;
        m_pExportFile->Close(&e);
        m_pExportFile.reset();
        return;
    }
    // No further line follows the last revision, so it is added here.
    AddPending();
}

bool CCmd_History::HandleSpecificError(const std::wstring& match, const std::wstring& display)
{
    if (!Contains(match, L"Remote depot 'db.rev' database access failed")) return false;
    m_ErrorText = display;
    PostStatusMsg(display, kStatusWarning);
    m_FatalError = true;
    return true;
}
