// A separate X client for the drag tests: a window at x y (width w,
// height h) that takes a drop of text/uri-list and writes the bytes it
// got to the output file, then ends. "ready" goes to the file once the
// window is shown. With TEXT the window is a drag source instead: a
// left-button drag from it carries TEXT, and "dragged" and the result
// go to the file.
//   quorl_uri_drop_client OUTPUT X Y W H [TEXT]
#include <wx/app.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdlib>
#include <fstream>

namespace
{
wxString g_output;

class UriBytes : public wxDataObjectSimple
{
public:
    UriBytes() : wxDataObjectSimple(wxDataFormat(wxString("text/uri-list"))) {}
    size_t GetDataSize() const override { return bytes.size(); }
    bool GetDataHere(void* buf) const override
    {
        std::copy(bytes.begin(), bytes.end(), static_cast<char*>(buf));
        return true;
    }
    bool SetData(size_t len, const void* buf) override
    {
        bytes.assign(static_cast<const char*>(buf), len);
        return true;
    }
    std::string bytes;
};

class Target : public wxDropTarget
{
public:
    // The data object is made before the target: the base takes it.
    explicit Target(UriBytes* data) : wxDropTarget(data), m_pData(data) {}
    wxDragResult OnData(wxCoord, wxCoord, wxDragResult def) override
    {
        if (!GetData()) return wxDragNone;
        std::ofstream(g_output.utf8_string(), std::ios::binary) << "got\n" << m_pData->bytes;
        wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
        return def;
    }
    UriBytes* m_pData;
};

class DropClient : public wxApp
{
public:
    bool OnInit() override
    {
        if (argc < 6) return false;
        g_output = argv[1];
        const wxPoint at(wxAtoi(argv[2]), wxAtoi(argv[3]));
        const wxSize size(wxAtoi(argv[4]), wxAtoi(argv[5]));
        auto* frame = new wxFrame(nullptr, wxID_ANY, "drop here", at, size);
        if (argc > 6)
        {
            const wxString text = argv[6];
            frame->Bind(wxEVT_MOTION,
                        [frame, text](wxMouseEvent& e)
                        {
                            if (!e.LeftIsDown()) return;
                            wxTextDataObject data(text);
                            wxDropSource source(data, frame);
                            const wxDragResult result = source.DoDragDrop(wxDrag_CopyOnly);
                            std::ofstream(g_output.utf8_string())
                                << "dragged " << int(result) << "\n";
                            wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
                        });
        }
        else
            frame->SetDropTarget(new Target(new UriBytes));
        frame->Show();
        m_Ready.Bind(wxEVT_TIMER,
                     [](wxTimerEvent&) { std::ofstream(g_output.utf8_string()) << "ready\n"; });
        m_Ready.StartOnce(500);
        return true;
    }
    wxTimer m_Ready;
};
} // namespace

wxIMPLEMENT_APP(DropClient);
