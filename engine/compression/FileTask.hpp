#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

#include "engine/compression/Gzip.hpp"

namespace Engine::Gzip {

// A file-to-file gzip job done one chunk per Step(), for example once per frame, so the game
// loop never blocks on a large file and never needs a thread.
//
// The output goes to a temporary file beside the target ("<target>.part") that is flushed and
// renamed over the target only when the job succeeds; a job that fails or is destroyed
// unfinished deletes it, so the target is either the complete result or left as it was. What a
// killed job left there goes when the next job for the same target starts. Output that would
// not fit in the disk's free space fails the job with a message saying so.
class FileTask {
  public:
    // The read size of one step unless the caller chooses another.
    static constexpr std::size_t DefaultChunkSize = 20480;

    virtual ~FileTask();
    FileTask(const FileTask&) = delete;
    FileTask& operator=(const FileTask&) = delete;

    // Open the source and the temporary target; false (and Failed()) when that fails.
    // Step() starts the job itself when this was not called.
    bool Start();
    // Process one chunk of the source; returns Progress(). Does nothing once Done().
    float Step();
    // Step until done, for callers that want the whole job at once; returns !Failed().
    bool Run();

    // True once the job succeeded or failed; a failed job is also done.
    bool Done() const { return m_Done; }
    bool Failed() const { return !m_Error.empty(); }
    // What went wrong, naming the file; empty while nothing has.
    const std::string& Error() const { return m_Error; }
    // Share of the source consumed, 0..1; exactly 1 once the job succeeded.
    float Progress() const;

    // Size of the source file, known after Start().
    std::uint64_t BytesTotal() const { return m_BytesTotal; }
    // Source bytes consumed so far.
    std::uint64_t BytesRead() const { return m_BytesRead; }
    // Bytes written to the target so far.
    std::uint64_t BytesWritten() const { return m_BytesWritten; }

    const std::filesystem::path& Source() const { return m_Source; }
    const std::filesystem::path& Target() const { return m_Target; }

  protected:
    FileTask(std::filesystem::path source, std::filesystem::path target, std::size_t chunkSize);

    // The codec's part: turn one chunk of source into output, and end the output.
    virtual bool Transform(std::span<const std::uint8_t> input, Bytes& output) = 0;
    virtual bool End(Bytes& output) = 0;
    // The codec's error text after Transform or End returned false.
    virtual const std::string& CodecError() const = 0;

  private:
    bool WriteOutput(const Bytes& output);
    bool Commit();
    void Fail(std::string error);
    void CloseAndDiscard();

    std::filesystem::path m_Source;
    std::filesystem::path m_Target;
    std::filesystem::path m_Partial;
    std::size_t m_ChunkSize;
    std::FILE* m_In = nullptr;
    std::FILE* m_Out = nullptr;
    Bytes m_Buffer;
    Bytes m_Output;
    bool m_Started = false;
    bool m_PartialCreated = false;
    bool m_Done = false;
    std::uint64_t m_BytesTotal = 0;
    std::uint64_t m_BytesRead = 0;
    std::uint64_t m_BytesWritten = 0;
    std::string m_Error;
};

}  // namespace Engine::Gzip
