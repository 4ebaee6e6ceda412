/*
 * Registers the media-link chain in the locator `sl`: ApiClientHandler, HttpClient, data source,
 * repository, the use cases and then HomeCubit. Each registration stores a lambda, and the lambda
 * looks up its own dependencies through `sl` only when it runs. Nothing here calls those lambdas,
 * so registering a type before its dependencies is not a problem at this point.
 */
#include "infrastructure/di/injections.h"

#include "features/editor/data/audio_editor_services.h"
#include "features/home/data/datasources/home_remote_datasource_impl.h"
#include "features/home/data/repositories/home_repository_impl.h"
#include "features/home/presentation/cubit/home_cubit.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/network/api_client_handler.h"

namespace {
// Every use case is built from the same shared HomeRepository, so the nine registrations differ
// only in their type.
template <class Usecase>
void registerUsecase() {
    sl.registerLazySingleton<Usecase>([] { return std::make_shared<Usecase>(sl.get<HomeRepository>()); });
}
}  // namespace

QCoro::Task<> Injections::init() {
    sl.registerLazySingleton<ApiClientHandler>([] { return std::make_shared<ApiClientHandler>(); });
    // HttpClient is resolved through the handler's client(), which builds a fresh client each time
    // it is called; the lazy singleton keeps the first one it gets.
    sl.registerLazySingleton<HttpClient>([] { return sl.get<ApiClientHandler>()->client(); });
    sl.registerLazySingleton<HomeRemoteDatasource>(
        [] { return std::make_shared<HomeRemoteDatasourceImpl>(sl.get<HttpClient>()); });
    sl.registerLazySingleton<HomeRepository>(
        [] { return std::make_shared<HomeRepositoryImpl>(sl.get<HomeRemoteDatasource>()); });
    sl.registerLazySingleton<AudioEditorServices>(
        [] { return std::make_shared<AudioEditorServices>(AudioEditorServices::real()); });
    registerUsecase<GetDownloadVideoUsecase>();
    registerUsecase<GetTiktokVideoUsecase>();
    registerUsecase<GetRedditVideoUsecase>();
    registerUsecase<GetDailymotionVideoUsecase>();
    registerUsecase<GetYoutubeVideoUsecase>();
    registerUsecase<GetThreadsVideoUsecase>();
    registerUsecase<GetPornhubVideoUsecase>();
    registerUsecase<GetSoundcloudVideoUsecase>();
    registerUsecase<GetInstagramVideoUsecase>();
    // This is a factory, not a singleton: each lookup builds a new HomeCubit. The use cases handed
    // to it are still the shared singletons.
    sl.registerFactory<HomeCubit>([] {
        return std::make_shared<HomeCubit>(HomeCubitUsecases{
            .getDownloadVideoUsecase = sl.get<GetDownloadVideoUsecase>(),
            .getTiktokVideoUsecase = sl.get<GetTiktokVideoUsecase>(),
            .getRedditVideoUsecase = sl.get<GetRedditVideoUsecase>(),
            .getDailymotionVideoUsecase = sl.get<GetDailymotionVideoUsecase>(),
            .getYoutubeVideoUsecase = sl.get<GetYoutubeVideoUsecase>(),
            .getThreadsVideoUsecase = sl.get<GetThreadsVideoUsecase>(),
            .getPornhubVideoUsecase = sl.get<GetPornhubVideoUsecase>(),
            .getSoundcloudVideoUsecase = sl.get<GetSoundcloudVideoUsecase>(),
            .getInstagramVideoUsecase = sl.get<GetInstagramVideoUsecase>(),
        });
    });
    // The co_return makes this body a coroutine; there is nothing to await, so the task completes
    // as soon as it runs.
    co_return;
}
