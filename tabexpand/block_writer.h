// The block writer: a thread of its own writes the output file's large
// blocks while the next one is built. One regular file at a time has it; its
// WRITER_BLOCKS blocks belong to the caller, who fills them in turn.
#pragma once

#include <cstddef>

constexpr int WRITER_BLOCKS = 3;

// Gives the writer to handle, whose output fills blocks[0] first; the thread
// starts with the first block handed over. False when handle is not a
// regular file or another file has the writer: the caller writes at once.
bool block_writer_take(int handle, char *const blocks[WRITER_BLOCKS]);

// Hands over the first count bytes of the block being filled and returns the
// block to fill next, once it is free; when the thread cannot be started the
// block is written at once. Null, errno saying why, when a write has failed:
// that block and later ones are not written.
char *block_writer_put(size_t count);

// Waits until the blocks handed over are written: they have been passed on,
// and are not lost when the process ends.
void block_writer_wait();

// The errno of the first failed write of the blocks handed over so far, 0
// while none has failed; does not wait for the blocks still being written.
int block_writer_error();

// Waits until the blocks handed over are written, writes the first count
// bytes of the block being filled and takes the writer back; its thread ends.
// False, errno saying why, when a write has failed, also when a put has said
// so already.
bool block_writer_give_back(size_t count);
