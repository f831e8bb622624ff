// Commands.h: the subcommands of karometto-cli. Each Run function reads its arguments,
// writes standard output through Out and raises on failure (EUsage: exit status 2; any
// other exception: exit status 1, its message on standard error).
#pragma once

#include <span>

#include "cli/Arguments.h"
#include "cli/Io.h"

namespace karometto::cli {

struct TCommand {
  const char* Name;
  const char* Synopsis;  // the arguments, for the usage lines
  const char* Summary;   // what it does, for the help
  std::span<const TOption> Options;
  size_t MinPositionals;
  size_t MaxPositionals;
  void (*Run)(const TArguments& Args, TOutput& Out);
  bool Indexes = false;  // a positional is an index, so "-1" is no option
  int Trouble = 1;       // the exit status of an error that is no usage error
};

// TExitStatus ends a command with Status and no message, its output written (diff: 1 when
// the blocks differ).
struct TExitStatus {
  int Status;
};

// The filters over raw bytes (Filters.cpp).
void RunDump(const TArguments& Args, TOutput& Out);
void RunUndump(const TArguments& Args, TOutput& Out);
void RunText(const TArguments& Args, TOutput& Out);
void RunUntext(const TArguments& Args, TOutput& Out);
void RunDot(const TArguments& Args, TOutput& Out);
void RunPlain(const TArguments& Args, TOutput& Out);

// The commands over a data file (FileCommands.cpp, Find.cpp).
void RunLs(const TArguments& Args, TOutput& Out);
void RunCat(const TArguments& Args, TOutput& Out);
void RunView(const TArguments& Args, TOutput& Out);
void RunAdd(const TArguments& Args, TOutput& Out);
void RunRm(const TArguments& Args, TOutput& Out);
void RunExport(const TArguments& Args, TOutput& Out);
void RunImport(const TArguments& Args, TOutput& Out);
void RunFind(const TArguments& Args, TOutput& Out);

// The commands that change a comment, move a block and compare blocks (BlockCommands.cpp).
void RunComment(const TArguments& Args, TOutput& Out);
void RunMove(const TArguments& Args, TOutput& Out);
void RunDiff(const TArguments& Args, TOutput& Out);

}  // namespace karometto::cli
