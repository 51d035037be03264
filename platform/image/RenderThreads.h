#pragma once
// How many threads the image engine renders tiles on, for the whole process. Renders
// that start after a change use the new number.
namespace img {

// 0: every processor of the machine; otherwise at most that many threads.
void setRenderThreads(int threads);
int renderThreads();             // the number set (0 = automatic)
int availableRenderThreads();    // the processors of the machine

}  // namespace img
