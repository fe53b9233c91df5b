#pragma once

#include <QPointer>

class TVKLibraryWindowController;

// The base of the helpers that act for one library window (the name, toolbar and backup
// helpers): it holds the window controller weakly and nothing else. The controller owns its
// helpers; once it is gone libraryWindowController() answers null and a helper does nothing.
class TVKLibraryHelper
{
public:
    explicit TVKLibraryHelper(TVKLibraryWindowController *libraryWindowController);
    virtual ~TVKLibraryHelper();
    TVKLibraryHelper(const TVKLibraryHelper &) = delete;
    TVKLibraryHelper &operator=(const TVKLibraryHelper &) = delete;

    TVKLibraryWindowController *libraryWindowController() const;

private:
    QPointer<TVKLibraryWindowController> m_libraryWindowController;
};
