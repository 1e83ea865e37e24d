/*
 * Gives windows handles and routes messages to them without a real windowing system. Each CWnd
 * registers itself in a mutex-guarded map when constructed and leaves it when destroyed.
 * SendMessageA looks up a handle and calls its WindowProc, returning 0 for an unknown handle.
 * Coordinates shift by the window's screen origin. Two shared windows turn progress messages into
 * host progress calls, and one application thread object holds the main window.
 */
#include "Wnd.h"

#include "DC.h"

#include "HostServices.h"
#include "ProcessState.h"

#include <mutex>
#include <unordered_map>

namespace {

// The live windows by handle. Handles are never reused, so a message sent to
// a destroyed window's handle finds nothing.
struct WindowMap {
    std::mutex mutex;
    std::unordered_map<HWND, CWnd*> windows;
    uintptr_t lastHandle = 0;
};

WindowMap& Windows()
{
    static WindowMap map;
    return map;
}

CWinThread s_thread;

void ResetThread()
{
    // At process reset, replaces the thread object with a default-constructed one.
    s_thread = CWinThread {};
}

KvProcessReset s_resetWnd("application thread", &ResetThread);

// Turns the progress message into the host's progress call.
class HostProgressWnd : public CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_USER + 1)
            return CWnd::WindowProc(message, wParam, lParam);
        // wParam is passed on as an int and lParam as a C string pointer; every other message goes
        // to the base class.
        GetHostServices().Progress(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
        return 0;
    }
};

// The same as a dialog, for the readers that report to a CDialog.
class HostProgressDialog : public CDialog {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_USER + 1)
            return CDialog::WindowProc(message, wParam, lParam);
        GetHostServices().Progress(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
        return 0;
    }
};

} // namespace

CWnd::CWnd()
{
    WindowMap& map = Windows();
    std::lock_guard<std::mutex> lock(map.mutex);
    // Small odd numbers: no real address, and never null.
    map.lastHandle += 2;
    // Handles count up by two starting from 3: 3, 5, 7 and so on.
    m_hWnd = reinterpret_cast<HWND>(map.lastHandle + 1);
    map.windows[m_hWnd] = this;
}

CWnd::~CWnd()
{
    WindowMap& map = Windows();
    std::lock_guard<std::mutex> lock(map.mutex);
    map.windows.erase(m_hWnd);
}

CWnd* CWnd::FromHandle(HWND handle)
{
    if (!handle)
        return nullptr;
    WindowMap& map = Windows();
    std::lock_guard<std::mutex> lock(map.mutex);
    const auto it = map.windows.find(handle);
    return it == map.windows.end() ? nullptr : it->second;
}

// Calls WindowProc directly, with no map lookup, so it works on this object even for a handle that
// is unknown.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return WindowProc(message, wParam, lParam);
}

void CWnd::ClientToScreen(LPPOINT point) const
{
    point->x += m_screenOrigin.x;
    point->y += m_screenOrigin.y;
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    rect->left += m_screenOrigin.x;
    rect->top += m_screenOrigin.y;
    rect->right += m_screenOrigin.x;
    rect->bottom += m_screenOrigin.y;
}

void CWnd::ScreenToClient(LPPOINT point) const
{
    point->x -= m_screenOrigin.x;
    point->y -= m_screenOrigin.y;
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    rect->left -= m_screenOrigin.x;
    rect->top -= m_screenOrigin.y;
    rect->right -= m_screenOrigin.x;
    rect->bottom -= m_screenOrigin.y;
}

void CWnd::GetClientRect(LPRECT rect) const
{
    *rect = RECT {0, 0, m_clientSize.cx, m_clientSize.cy};
}

CDC* CWnd::GetDC()
{
    return CDC::FromHandle(::GetDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* dc)
{
    // A null DC returns 0 without releasing anything.
    return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0;
}

LRESULT CWnd::WindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* window = CWnd::FromHandle(handle);
    return window ? window->WindowProc(message, wParam, lParam) : 0;
}

CWinThread* AfxGetThread()
{
    return &s_thread;
}

CWnd* AfxGetMainWnd()
{
    return s_thread.m_pMainWnd;
}

CWnd* GetHostProgressWnd()
{
    // Built on the first call and kept until exit, so every caller reports through the same window
    // and handle.
    static HostProgressWnd window;
    return &window;
}

CDialog* GetHostProgressDialog()
{
    static HostProgressDialog dialog;
    return &dialog;
}
