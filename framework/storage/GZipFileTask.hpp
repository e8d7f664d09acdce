#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Engine::Gzip {
class FileTask;
}

namespace QuorvelFramework::Runtime {

// A gzip job over one file (GZipFileCompress, GZipFileDecompress), done at once in one-go mode
// or one buffer per Update(), for example once a frame. The target is written under a
// temporary name and replaces the old target only when the job succeeds; a job that fails
// sets IsFailed and IsDone, removes what it wrote and leaves any old target as it was.
class GZipFileTask {
  public:
    static constexpr std::int32_t DefaultBuffersize = 20480;

    virtual ~GZipFileTask();
    GZipFileTask(const GZipFileTask&) = delete;
    GZipFileTask& operator=(const GZipFileTask&) = delete;

    // Begin the job (all of it in one-go mode). Throws StorageError naming the source when it
    // does not exist; other failures are thrown only by jobs that pass them on.
    void Start();
    // Process one more buffer; nothing once done or in one-go mode.
    void Update();
    // Close and forget the files; an unfinished job leaves no target behind.
    void DisposeStreams();

    const std::string& FromFile() const { return m_FromFile; }
    const std::string& ToFile() const { return m_ToFile; }
    std::int32_t Buffersize() const { return m_Buffersize; }
    bool nonStop() const { return m_NonStop; }

    bool IsDone() const { return m_IsDone; }
    bool IsFailed() const { return !m_Error.empty(); }
    // What went wrong, naming the file; empty while nothing has.
    const std::string& Error() const { return m_Error; }
    // Size of the source file, known once started.
    std::int64_t BytesTotalToProcess() const { return m_BytesTotalToProcess; }
    // Source bytes consumed (compression) or bytes written (decompression) so far.
    std::int64_t BytesTotalProcessed() const { return m_BytesTotalProcessed; }
    // Share of the source consumed, 0 to 1; 1 once the job succeeded.
    float Progress() const { return m_Progress; }

  protected:
    enum class Counted { SourceRead, TargetWritten };
    enum class Failures { Kept, PassedOn };

    GZipFileTask(std::string fromFile, std::string toFile, std::int32_t buffersize, bool nonStop,
                 Counted counted, Failures failures);
    virtual std::unique_ptr<Engine::Gzip::FileTask> MakeTask(std::size_t buffersize) const = 0;

  private:
    // Take over the engine job's state once it advanced; ends the job when it failed.
    void Follow();
    void Fail(std::string error);

    std::string m_FromFile;
    std::string m_ToFile;
    std::int32_t m_Buffersize;
    bool m_NonStop;
    Counted m_Counted;
    Failures m_Failures;

    std::unique_ptr<Engine::Gzip::FileTask> m_Task;
    bool m_IsDone = false;
    std::string m_Error;
    std::int64_t m_BytesTotalToProcess = 0;
    std::int64_t m_BytesTotalProcessed = 0;
    float m_Progress = 0.0f;
};

// Compresses at the best level (9). Failures after the start only set IsFailed.
class GZipFileCompress final : public GZipFileTask {
  public:
    GZipFileCompress(std::string fromFile, std::string toFile,
                     std::int32_t buffersize = DefaultBuffersize, bool nonStop = false);

  private:
    std::unique_ptr<Engine::Gzip::FileTask> MakeTask(std::size_t buffersize) const override;
};

// Decompresses; a source that is not gzip, is truncated or fails its checks fails the job,
// and Start and Update throw StorageError when it fails.
class GZipFileDecompress final : public GZipFileTask {
  public:
    GZipFileDecompress(std::string fromFile, std::string toFile,
                       std::int32_t buffersize = DefaultBuffersize, bool nonStop = false);

  private:
    std::unique_ptr<Engine::Gzip::FileTask> MakeTask(std::size_t buffersize) const override;
};

}  // namespace QuorvelFramework::Runtime
