/*
 * Drives an engine gzip task and mirrors its counts, progress and error into fields that stay
 * readable after the task is gone. Start checks the source, gets the task from the subclass's
 * MakeTask and either runs it whole or leaves it to Update, which takes one step per call. Both
 * end in Follow, which copies the task's state and drops the task once it failed or finished. The
 * two subclasses differ in the task they make, the bytes they count and whether a failure is
 * thrown.
 */
#include "framework/storage/GZipFileTask.hpp"

#include <filesystem>
#include <system_error>

#include "engine/compression/FileCompressor.hpp"
#include "engine/compression/FileDecompressor.hpp"
#include "framework/storage/StorageError.hpp"

namespace QuorvelFramework::Runtime {

GZipFileTask::GZipFileTask(std::string fromFile, std::string toFile, std::int32_t buffersize,
                           bool nonStop, Counted counted, Failures failures)
    : m_FromFile(std::move(fromFile)),
      m_ToFile(std::move(toFile)),
      m_Buffersize(buffersize),
      m_NonStop(nonStop),
      m_Counted(counted),
      m_Failures(failures) {}

GZipFileTask::~GZipFileTask() {
    DisposeStreams();
}

void GZipFileTask::DisposeStreams() {
    m_Task.reset();
}

void GZipFileTask::Fail(std::string error) {
    // IsFailed() tests this text, so it must not be empty.
    m_Error = std::move(error);
    m_IsDone = true;
    DisposeStreams();
}

void GZipFileTask::Start() {
    // A second call changes nothing while the task is running or once the job is done.
    if (m_IsDone || m_Task) {
        return;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(m_FromFile, error)) {
        Fail("the source file " + m_FromFile + " does not exist");
        // Thrown here rather than in Follow, so a job that keeps its failures reports a missing
        // source this way as well.
        throw StorageError(m_Error);
    }
    m_BytesTotalToProcess =
        static_cast<std::int64_t>(std::filesystem::file_size(m_FromFile, error));
    if (m_Buffersize <= 0) {
        // No task is made, so Follow finds none and just decides whether to throw.
        Fail("gzip of " + m_FromFile + ": the buffer size must be positive, not " +
             std::to_string(m_Buffersize));
    } else {
        m_Task = MakeTask(static_cast<std::size_t>(m_Buffersize));
        if (m_Task->Start() && m_NonStop) {
            m_Task->Run();
        }
    }
    Follow();
}

void GZipFileTask::Update() {
    if (m_IsDone || m_NonStop || !m_Task) {
        return;
    }
    m_Task->Step();
    Follow();
}

void GZipFileTask::Follow() {
    if (m_Task) {
        const auto processed =
            m_Counted == Counted::SourceRead ? m_Task->BytesRead() : m_Task->BytesWritten();
        m_BytesTotalProcessed = static_cast<std::int64_t>(processed);
        m_Progress = m_Task->Progress();
        if (m_Task->Failed()) {
            // The parameter is taken by value, so the text is copied before Fail destroys the task
            // it comes from.
            Fail(m_Task->Error());
        } else if (m_Task->Done()) {
            m_Progress = 1.0f;
            m_IsDone = true;
            DisposeStreams();
        }
    }
    // Comes last, so a caller that catches the error finds IsDone, the counts and the message
    // already set.
    if (IsFailed() && m_Failures == Failures::PassedOn) {
        throw StorageError(m_Error);
    }
}

GZipFileCompress::GZipFileCompress(std::string fromFile, std::string toFile,
                                   std::int32_t buffersize, bool nonStop)
    : GZipFileTask(std::move(fromFile), std::move(toFile), buffersize, nonStop, Counted::SourceRead,
                   Failures::Kept) {}

std::unique_ptr<Engine::Gzip::FileTask> GZipFileCompress::MakeTask(std::size_t buffersize) const {
    return std::make_unique<Engine::Gzip::FileCompressor>(FromFile(), ToFile(), buffersize,
                                                          Engine::Gzip::BestLevel);
}

GZipFileDecompress::GZipFileDecompress(std::string fromFile, std::string toFile,
                                       std::int32_t buffersize, bool nonStop)
    : GZipFileTask(std::move(fromFile), std::move(toFile), buffersize, nonStop,
                   Counted::TargetWritten, Failures::PassedOn) {}

std::unique_ptr<Engine::Gzip::FileTask> GZipFileDecompress::MakeTask(std::size_t buffersize) const {
    return std::make_unique<Engine::Gzip::FileDecompressor>(FromFile(), ToFile(), buffersize);
}

}  // namespace QuorvelFramework::Runtime
