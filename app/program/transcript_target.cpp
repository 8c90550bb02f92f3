/*
 * Sits in front of another output target. Lines, status texts and pass ends go to the transcript
 * first, then to the wrapped target when there is one. Creating, starting and showing a window are
 * passed on without a transcript entry, and without a wrapped target they do nothing.
 */
#include "app/program/transcript_target.h"

#include "app/program/transcript_file.h"
#include "router/output_router.h"

void TranscriptTarget::AppendMainLine(const char* line) {
    TranscriptText(kMainWindowTarget, line);
    if (windows_ != nullptr) {
        windows_->AppendMainLine(line);
    }
}

void TranscriptTarget::SetMainStatus(const char* text) {
    TranscriptStatus(kMainWindowTarget, text);
    if (windows_ != nullptr) {
        windows_->SetMainStatus(text);
    }
}

void TranscriptTarget::CreateTagWindow(int tag, const char* caption) {
    if (windows_ != nullptr) {
        windows_->CreateTagWindow(tag, caption);
    }
}

void TranscriptTarget::StartOutput(int tag) {
    if (windows_ != nullptr) {
        windows_->StartOutput(tag);
    }
}

void TranscriptTarget::AddOutput(int tag, const char* line) {
    TranscriptText(tag, line);
    if (windows_ != nullptr) {
        windows_->AddOutput(tag, line);
    }
}

void TranscriptTarget::EndOutput(int tag) {
    // The start of a pass is not recorded, so this mark alone parts one pass's lines from the
    // next.
    TranscriptEndPass(tag);
    if (windows_ != nullptr) {
        windows_->EndOutput(tag);
    }
}

bool TranscriptTarget::IsTagWindowVisible(int tag) {
    // With no windows behind it, each tag window counts as hidden.
    return windows_ != nullptr && windows_->IsTagWindowVisible(tag);
}

void TranscriptTarget::ShowTagWindow(int tag) {
    if (windows_ != nullptr) {
        windows_->ShowTagWindow(tag);
    }
}

void TranscriptTarget::SetTagStatus(int tag, const char* text) {
    TranscriptStatus(tag, text);
    if (windows_ != nullptr) {
        windows_->SetTagStatus(tag, text);
    }
}
