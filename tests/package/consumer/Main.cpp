/*
 * Prints the text from Notes() and exits with 0 if it is the expected one, with 1 otherwise, so
 * that a build script can check the run.
 */
#include <cstdio>
#include <string>

std::string Notes();

int main() {
  std::puts(Notes().c_str());
  return Notes() == "abc~00~|a note|1" ? 0 : 1;
}
