// DataFileMessages.h: what the window tells the user about its data file: what opening it
// found, what a save kept, why a save failed, and what closing without saving means.
#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>

#include "infolist/DataFile.h"

namespace karometto {

// PathText() shows a path of the file system as the user knows it.
QString PathText(const std::filesystem::path& Path);

// OpenNotices() gives one message for each thing Open() found that the user must know:
// a damaged file, recovered edits, a torn journal, a journal set aside, a file in use,
// edits that no journal protects. Empty when all went as usual.
QStringList OpenNotices(const std::filesystem::path& File, const TOpenReport& Report);

// SaveNotice() tells that a file found in the data file's place was kept before the save,
// because another program had put it there; empty otherwise.
QString SaveNotice(const std::filesystem::path& File, const TSaveReport& Report);

// SaveFailedText() says that the data file could not be saved, and why (Reason).
QString SaveFailedText(const std::filesystem::path& File, const QString& Reason);

// CloseWithoutSavingText() asks whether to close without saving; Journalled says whether
// the edits wait in the journal for the next start.
QString CloseWithoutSavingText(bool Journalled);

// SavedElsewhereText() tells where the list was saved instead.
QString SavedElsewhereText(const QString& Path);

// ReadOnlyText() says why a window that only reads its data file changes nothing.
QString ReadOnlyText(const std::filesystem::path& File);

// ShortenedEdit1Text() says why Enter in a shortened Edit1 adds nothing.
QString ShortenedEdit1Text(int32_t Index);

}  // namespace karometto
